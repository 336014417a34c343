{ The limit is evaluated once, after the start value has been stored. }
var i, n: integer;
begin
  i := 10;
  for i := 1 to i + 2 do write(i);
  writeln;                          { expect: 123 }

  { Changing what the limit was computed from does not move it. }
  n := 3;
  for i := 1 to n do
    begin n := n + 1; write(i) end;
  writeln(' ', n);                  { expect: 123 6 }

  { The variable is read afresh at every test, so the body can steer the loop. }
  for i := 1 to 10 do
    begin write(i, ' '); i := i + 2 end;
  writeln(i);                       { expect: 1 4 7 10 12 }

  { A real limit: the body runs while the limit is not below the variable. }
  for i := 1 to 2.5 do write(i);
  writeln(' ', i);                  { expect: 12 2 }
  for i := 3 downto 1.5 do write(i);
  writeln(' ', i)                   { expect: 32 2 }
end.
