{ Real arithmetic in blocks: the midpoint sum of 4 / (1 + x*x) over 100 blocks of n strips
  each (n from the input), block by block. }
var n, b, i: integer;
    h, x, s, t: real;
begin
  read(n);
  h := 1.0 / (100 * n);
  s := 0.0;
  for b := 0 to 99 do
  begin
    t := 0.0;
    for i := 1 to n do
    begin
      x := (b * n + i - 0.5) * h;
      t := t + 4.0 / (1.0 + x * x)
    end;
    s := s + t
  end;
  writeln(s * h)
end.
