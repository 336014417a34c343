{ The tenth string literal does not fit, even when its text repeats an earlier one. }
begin
  write('1', '2', '3', '4', '5', '6', '7', '8');
  writeln('9');
  writeln('1')
end.
{ expect: Prilis mnoho stringu }
{ status: 1 }
