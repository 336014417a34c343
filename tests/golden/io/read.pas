{ read and readln of integers and reals; numbers are separated by any white space. }
var a, b: integer;
    x, y: real;
begin
  read(a, b);
  readln(x);
  read(y);
  writeln(a, ' ', b, ' ', x, ' ', y);  { expect: 12 -7 3.000000 0.250000 }
  readln(a, x);
  writeln(a + x)                       { expect: 101.500000 }
end.
