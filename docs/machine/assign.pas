var a, b: integer;
    x: real;
begin
  a := 2;
  b := -a * (a + 3);
  x := b / 4 - 0.5
end.
