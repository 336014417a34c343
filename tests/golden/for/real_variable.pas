var i: integer;
    x: real;
begin
  for i := 1 to 2 do ;
  for x := 1 to 2 do
    writeln(x)
end.
{ expect: ocekavam promennou typu integer (radek 5) }
{ status: 1 }
