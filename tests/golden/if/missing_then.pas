var a, b: integer;
begin
  if a < b
    writeln('less')
end.
{ expect: ocekavam then (radek 4) }
{ status: 1 }
