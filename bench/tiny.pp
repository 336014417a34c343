program tiny;
{$mode objfpc}
{ A tiny program: read a number and print a line. }
var n: integer;
begin
  read(n);
  writeln('n = ', n)
end.
