var a: integer;
begin
  a := 6;
  writeln(a * 7)
end.
