{ RD follows the kind of each variable; a string item pushes its slot with TA; a real
  literal is a TCF. r has address 0 and x address 1, apart from the string slots 0 and 1. }
var r: real;
    x: integer;
begin
  read(x, r);
  write('x = ', x * 2 + 1);
  writeln(' r = ', r * 2.5 - 0.1)
end.
{ expect: x = 41 r = 3.650000 }
