{ Postfix order: a leading minus negates the whole first term, "-" groups to the left,
  a sign inside parentheses applies to that factor only. }
var a, b, c: integer;
begin
  read(a, b, c);
  writeln(-a * b + c);
  writeln(a - b - c);
  writeln(a * (-b))
end.
{ expect: -2 }
{ expect: -5 }
{ expect: -6 }
