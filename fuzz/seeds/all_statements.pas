{ Every statement of the language once, with nesting and both loop directions. }
var i, j, n: integer;
    x, y: real;
var k: integer;;
begin
  read(n); readln(x, y);
  if n > 0 then writeln('positive') else begin write('not '); writeln('positive') end;
  for i := 1 to n do
    for j := n downto i do
      k := k + i * j - (j - i) * 0 + 1;
  y := -x * (1.5e2 + 2.25E-1) / (y + 1);
  if x <> y then if x <= y then writeln('le', x) else writeln(y, 'gt');
  if k >= 3 then ; ;
  writeln(i, ' ', j, ' ', k, ' ', x, ' ', y);
  (* a comment *) write; writeln
end.
