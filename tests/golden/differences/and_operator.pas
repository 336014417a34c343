{ There is no and: a condition is one comparison, and a parenthesis holds an expression. }
var a: integer;
begin
  if (a > 0) and (a < 3) then writeln('small')
end.
{ expect: ocekavam ) (radek 4) }
{ status: 1 }
