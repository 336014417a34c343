begin
  writeln('ok');
  writeln('never closed);
  writeln('x')
end.
{ The open string is no token; the line end it stops at is counted once. }
{ expect: chyba v syntaxy (radek 3) }
{ status: 1 }
