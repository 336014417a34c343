{ A divisor read from the input keeps its zero test; a counter between constants needs
  no range guard on its step. }
var n, i, a: integer;
    x: real;
begin
  read(n);
  x := 1.0 / n;
  a := 0;
  for i := 1 to 100 do a := a + i;
  writeln(x, ' ', a)
end.
