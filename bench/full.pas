{ A program that fills the store, all 499 instructions, for the time of translation and
  code generation (bench/native.sh). }
var n, i, a, b: integer;
    x: real;
begin
  read(n);
  a := 0; b := 0; x := 1.0;
  b := b;
  for i := 1 to 3 do begin a := a + i * 2 - b; if a > 1000 then a := a - 999 else b := b + 1; x := x * 0.5 + a / (i + 0.25) end;
  for i := 1 to 3 do begin a := a + i * 3 - b; if a > 1000 then a := a - 999 else b := b + 1; x := x * 0.5 + a / (i + 0.25) end;
  for i := 1 to 3 do begin a := a + i * 4 - b; if a > 1000 then a := a - 999 else b := b + 1; x := x * 0.5 + a / (i + 0.25) end;
  for i := 1 to 3 do begin a := a + i * 5 - b; if a > 1000 then a := a - 999 else b := b + 1; x := x * 0.5 + a / (i + 0.25) end;
  for i := 1 to 3 do begin a := a + i * 6 - b; if a > 1000 then a := a - 999 else b := b + 1; x := x * 0.5 + a / (i + 0.25) end;
  for i := 1 to 3 do begin a := a + i * 7 - b; if a > 1000 then a := a - 999 else b := b + 1; x := x * 0.5 + a / (i + 0.25) end;
  for i := 1 to 3 do begin a := a + i * 8 - b; if a > 1000 then a := a - 999 else b := b + 1; x := x * 0.5 + a / (i + 0.25) end;
  writeln(a, ' ', b, ' ', x)
end.
