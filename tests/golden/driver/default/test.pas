{ args: }
{ Without an argument the program translates test.pas from its working directory. }
begin
  writeln('test.pas ran')
end.
{ expect: test.pas ran }
