var n: integer;
begin
  n := 7;
  write('n = ', n);
  writeln(' half: ', n / 2);
  writeln
end.
