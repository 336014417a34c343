{ open point: crlf, a carriage return before each line end }
var a: integer;
begin
  a := 2;
  writeln(a * 3)
end.
