var i: integer;
begin
  for i := 1 to 2
    writeln(i)
end.
{ expect: ocekavam do (radek 4) }
{ status: 1 }
