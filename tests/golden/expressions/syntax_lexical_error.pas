var a: integer;
begin
  a := 2 * 1. ;
end.
{ A point after digits that no digit follows is no token. }
{ expect: chyba v syntaxy (radek 3) }
{ status: 1 }
