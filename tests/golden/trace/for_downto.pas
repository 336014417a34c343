{ The trace of a for downto: the limit stays on the stack (CP before each test), the
  counter is stepped down and, at the end, back up again; DEL drops the limit. }
var i: integer;
begin
  for i := 2 downto 1 do write(i);   { expect: 21 }
  writeln
end.
