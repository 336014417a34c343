{ args: --events events_forgotten_name.pas }
{ The file name forgotten after --events: this file is taken as the events file, but the
  source is opened first, and this directory holds no test.pas, so nothing is written. }
begin
  writeln('never runs')
end.
{ expect: Zadej jako parametr nazev souboru. (implicitne test.pas) }
{ status: 1 }
