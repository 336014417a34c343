var a, b: integer;
begin
  read(a b)
end.
{ expect: ocekavam ) (radek 3) }
{ status: 1 }
