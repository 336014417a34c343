var a0, a1, a2, a3, a4, a5, a6, a7, a8, a9: integer;
var b0, b1, b2, b3, b4, b5, b6, b7, b8, b9: real;
begin
  for a0 := 1 to 3 do begin b0 := b0 + a0; a1 := a1 - a0 end;
  writeln(a0, a1, b0); read(a9, b9); writeln(a9, b9)
end.
