{ open point: integer-wrap, with 32 bits a product beyond the width (with 16 bits its
  wrapping is fixed) }
var a: integer;
begin
  a := 32767;
  a := a * a * 3;
  writeln(a)
end.
