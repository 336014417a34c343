var a: integer;
begin
  readln;
  writeln(a)
end.
{ expect: ocekavam ( (radek 3) }
{ status: 1 }
