{ At the end of the input a read changes nothing and the run goes on. }
var a, b: integer;
    x: real;
begin
  a := 1; b := 2; x := 3;
  read(a);
  read(b);
  readln(x);
  writeln(a, ' ', b, ' ', x)   { expect: 7 2 3.000000 }
end.
