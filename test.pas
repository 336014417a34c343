{ The program pelunk runs when it is given no file name. }
var i, n: integer;
    sum: real;
begin
  n := 10;
  sum := 0;
  for i := 1 to n do
    sum := sum + 1 / i;
  writeln('H(', n, ') = ', sum)
end.
