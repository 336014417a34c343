var a: integer;
begin
  read(a,
    )
end.
{ expect: ocekavam indetifikator (radek 4) }
{ status: 1 }
