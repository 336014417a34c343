var a, b: integer;
begin
  read(a);
  if a >= 10 then b := 1
  else b := 0;
  writeln(b)
end.
