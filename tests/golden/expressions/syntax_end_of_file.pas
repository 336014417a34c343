{ expect: chyba v syntaxy (radek 5) }{ status: 1 }
var a: integer;
begin
  a := 1 +
