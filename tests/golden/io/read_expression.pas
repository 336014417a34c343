var a: integer;
begin
  read(a + 1)
end.
{ A read list holds variables only. }
{ expect: ocekavam ) (radek 3) }
{ status: 1 }
