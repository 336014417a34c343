{ args: prog }
{ No file is named prog, so the second try, prog.pas, is translated. }
begin
  writeln('prog.pas ran')
end.
{ expect: prog.pas ran }
