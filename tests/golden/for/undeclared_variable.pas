var i: integer;
begin
  for
    j := 1 to 2 do
    writeln(j)
end.
{ Not "neni deklarovan": the loop asks for an integer variable. }
{ expect: ocekavam promennou typu integer (radek 4) }
{ status: 1 }
