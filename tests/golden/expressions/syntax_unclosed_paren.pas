var a: integer;
begin
  a := (a + 1;
  writeln(a)
end.
{ expect: ocekavam ) (radek 3) }
{ status: 1 }
