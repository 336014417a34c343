{ Real arithmetic: pi by the midpoint rule over n strips (n from the input). }
var n, i: integer;
    h, x, s: real;
begin
  read(n);
  h := 1.0 / n;
  s := 0.0;
  for i := 1 to n do
  begin
    x := (i - 0.5) * h;
    s := s + 4.0 / (1.0 + x * x)
  end;
  writeln(s * h)
end.
