{ The trace of reads: the first takes 12 and leaves "abc", the second finds no number and
  leaves n as it was. }
var n, m: integer;
begin
  m := 5;
  read(n);
  read(m);
  writeln(n, ' ', m)   { expect: 12 5 }
end.
