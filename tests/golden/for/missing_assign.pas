var i: integer;
begin
  for i = 1 to 2 do writeln(i)
end.
{ expect: ocekavam := (radek 3) }
{ status: 1 }
