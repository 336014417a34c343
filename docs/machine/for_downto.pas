var i, n: integer;
begin
  n := 3;
  for i := n downto 1 do
    write(i);
  writeln
end.
