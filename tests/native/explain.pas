{ A divisor read from the input keeps its zero test; a counter between constants needs
  no range guard on its step; a square is no less than 0, so one more is no zero divisor;
  -2^24 converts exactly, so a sum of it needs no guard; a variable starts as an integer,
  so where k < 5 fails, k is at least 5 and no zero divisor. }
var n, i, a, b, k: integer;
    x, y, w: real;
begin
  read(n);
  x := 1.0 / n;
  a := 0;
  for i := 1 to 100 do a := a + i;
  writeln(x, ' ', a);
  y := x * x;
  w := 1 / (y + 1);
  b := -16777216;
  b := b + 1;
  if k < 5 then k := 5;
  w := w + 10 / k;
  writeln(w, ' ', b)
end.
