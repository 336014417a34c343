var i: integer;
begin
  for 1 := 1 to 2 do writeln(i)
end.
{ expect: ocekavam identifikator (radek 3) }
{ status: 1 }
