begin
  writeln('sum: ', 1 +
    'one')
end.
{ A string literal is a whole write item, never an operand. }
{ expect: chyba v syntaxy (radek 3) }
{ status: 1 }
