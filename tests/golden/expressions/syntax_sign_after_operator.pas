var a, b: integer;
begin
  a := 1;
  b := a * -b
end.
{ A sign stands only before the first term of an expression. }
{ expect: chyba v syntaxy (radek 4) }
{ status: 1 }
