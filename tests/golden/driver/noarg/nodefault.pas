{ args: }
{ Without an argument only test.pas is tried, and this directory holds none. }
begin
  writeln('never runs')
end.
{ expect: Zadej jako parametr nazev souboru. (implicitne test.pas) }
{ status: 1 }
