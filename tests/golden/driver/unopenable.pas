{ args: x.pas }
{ Neither x.pas nor x.pas.pas exists. }
begin
  writeln('never runs')
end.
{ expect: Chyba pri otevirani souboru }
{ status: 1 }
