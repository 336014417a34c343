var a: integer;
  writeln(a)
end.
{ expect: ocekavam begin (radek 2) }
{ status: 1 }
