{ 2.5 read into an integer gives 2 and leaves .5 for the next read of a real. }
var a: integer;
    x: real;
begin
  read(a);
  read(x);
  writeln(a, ' ', x)   { expect: 2 0.500000 }
end.
