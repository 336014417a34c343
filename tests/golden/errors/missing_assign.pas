var x: integer;
begin
  x := 1;
  x = 2
end.
{ expect: ocekavam := (radek 4) }
{ status: 1 }
