var a: integer;
begin
  a := -5;
  if a < 0 then a := -a;
  writeln(a)
end.
