var a: integer;
begin
  a := 1 + begin
end.
{ expect: chyba v syntaxy (radek 3) }
{ status: 1 }
