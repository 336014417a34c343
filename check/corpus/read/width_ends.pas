{ the ends of both widths, read: every integer form the machine prints }
var a: integer;
begin
  readln(a); writeln(a);
  readln(a); writeln(a);
  readln(a); writeln(a);
  readln(a); writeln(a);
  readln(a); writeln(a);
  readln(a); writeln(-a)
end.
