var a: integer;
begin
  writeln('a = ', a;
  writeln
end.
{ expect: ocekavam ) (radek 3) }
{ status: 1 }
