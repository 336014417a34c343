{ Both directions, with the value the loop variable keeps afterwards. }
var i: integer;
begin
  for i := 1 to 3 do write(i);
  writeln(' ', i);                  { expect: 123 3 }
  for i := 3 downto 1 do write(i);
  writeln(' ', i);                  { expect: 321 1 }

  { A body that never runs: the variable ends one step before its start. }
  for i := 3 to 1 do write(i);
  writeln(' ', i);                  { expect:  2 }
  for i := 1 downto 3 do write(i);
  writeln(' ', i);                  { expect:  2 }

  { A single pass when start and limit are equal. }
  for i := 5 to 5 do write(i);
  writeln(' ', i);                  { expect: 5 5 }
  for i := -2 downto -2 do write(i);
  writeln(' ', i);                  { expect: -2 -2 }

  { An empty body still counts. }
  for i := 1 to 4 do ;
  writeln(i)                        { expect: 4 }
end.
