var n: integer;
begin
  read(n);
  writeln('n + n = ', n + n)
end.
