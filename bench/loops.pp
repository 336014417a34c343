program loops;
{$mode objfpc}
{ Nested loops of integer arithmetic: n * 10000 inner iterations (n from the input),
  summing odd numbers; the sum is carried into a second counter so that no value
  reaches 2^24. }
var n, i, j, s, c: integer;
begin
  read(n);
  s := 0;
  c := 0;
  for i := 1 to n do
    for j := 1 to 10000 do
    begin
      s := s + 2 * j - 1;
      if s >= 1000000 then
      begin
        s := s - 1000000;
        c := c + 1
      end
    end;
  writeln(c, ' ', s)
end.
