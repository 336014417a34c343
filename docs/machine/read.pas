var n: integer;
    x: real;
begin
  read(n, x);
  readln(x)
end.
