var a: integer;
begin
  a := ()
end.
{ expect: chyba v syntaxy (radek 3) }
{ status: 1 }
