{ args: two_args.pas blank.pas }
{ The second argument is ignored: blank.pas would report an empty file. }
begin
  writeln('only the first argument counts')
end.
{ expect: only the first argument counts }
