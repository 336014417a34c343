{ the forms a value is printed in: integers at the ends of the 16-bit range, their
  wrapped neighbours, zero and its negative; reals large, small, rounded at the sixth
  decimal, negative zero, and below the last decimal }
var a: integer; x: real;
begin
  a := 32767; writeln(a); writeln(-a); writeln(-a - 1); writeln(a + 1); writeln(-a - 2);
  a := 0; writeln(a, -a);
  writeln(1.0e38); writeln(-3.0e38);
  writeln(0.0); writeln(-0.0); x := 0.0; writeln(-x);
  writeln(1.5e-7); writeln(-1.5e-7); writeln(0.0000005); writeln(2.0000005);
  writeln(123.4567895); writeln(1.6777217e7); writeln(0.1); writeln(-2.5);
  writeln(1.0e-40); writeln(1e-45);
  write(1, ' ', 2.5, ' ', -3); writeln
end.
