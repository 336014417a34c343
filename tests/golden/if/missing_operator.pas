var a: integer;
begin
  if a then writeln('true')
end.
{ expect: ocekavam operator (radek 3) }
{ status: 1 }
