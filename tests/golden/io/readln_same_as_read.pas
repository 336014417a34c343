{ readln consumes no more input than read: the rest of the line is not skipped. }
var a, b: integer;
begin
  readln(a);
  readln(b);
  writeln(a, ' ', b)   { expect: 1 2 }
end.
