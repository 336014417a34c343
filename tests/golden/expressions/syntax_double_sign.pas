var a: integer;
begin
  a := --a
end.
{ expect: chyba v syntaxy (radek 3) }
{ status: 1 }
