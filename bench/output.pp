program output;
{$mode objfpc}
{ Output: 2 n numbers (n from the input), integers and reals alternately. }
var n, i: integer;
    x: real;
begin
  read(n);
  x := 0.0;
  for i := 1 to n do
  begin
    x := x + 0.25;
    writeln(i, ' ', x)
  end
end.
