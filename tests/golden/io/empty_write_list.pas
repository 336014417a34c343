begin
  writeln('a');
  write()
end.
{ expect: chyba v syntaxy (radek 3) }
{ status: 1 }
