{ args: first }
{ A file named exactly as the argument exists next to this one: the argument as typed
  wins over the name with .pas added. }
begin
  writeln('first.pas ran')
end.
{ expect: first ran }
