{ three numbers read as integers, each printed: "-0 - 0 -0.0" }
var v: integer;
begin
  read(v); writeln(v);
  read(v); writeln(v);
  read(v); writeln(v)
end.
