var a: integer;
begin
  read()
end.
{ expect: ocekavam indetifikator (radek 3) }
{ status: 1 }
