var a, b, c: integer;
begin
  if a = b = c then writeln('equal')
end.
{ The condition ends after b, and the second "=" stands where then belongs. }
{ expect: ocekavam then (radek 3) }
{ status: 1 }
