var a: integer; r: real;
begin
  r := 7 / 2; writeln(r);
  a := 32767 + 1; writeln(a);
  a := 300 * 300; writeln(a);
  a := 16777217 + 0; writeln(a);
  a := r
end.
