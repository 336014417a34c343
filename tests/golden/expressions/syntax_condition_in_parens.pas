var a, b: integer;
begin
  if (a < b)
    then writeln('less')
end.
{ The parenthesis opens an expression, which "<" cannot continue. }
{ expect: ocekavam ) (radek 3) }
{ status: 1 }
