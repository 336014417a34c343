{ three numbers read as integers, each printed: "1e39 -1e39 1e-50" }
var v: integer;
begin
  read(v); writeln(v);
  read(v); writeln(v);
  read(v); writeln(v)
end.
