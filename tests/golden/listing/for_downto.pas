{ for ... downto: the same layout with LessOrEq in the test, Minus in the step, Plus at the exit.
  The loop sits after other code, so its head and exit are not at fixed places. }
var j, i: integer;
begin
  j := 7;
  for i := 3 downto 1 do write(i);
  writeln(' ', i)
end.
{ expect: 321 1 }
