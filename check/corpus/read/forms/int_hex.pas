{ three numbers read as integers, each printed: "0x1A 7" }
var v: integer;
begin
  read(v); writeln(v);
  read(v); writeln(v);
  read(v); writeln(v)
end.
