{ There is no div: it is taken for a name, which cannot follow the expression 7. }
var a: integer;
begin
  a := 7 div 2
end.
{ expect: ocekavam end (radek 4) }
{ status: 1 }
