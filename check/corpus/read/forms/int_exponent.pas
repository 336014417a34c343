{ three numbers read as integers, each printed: "1e5 1.5e-3 .5" }
var v: integer;
begin
  read(v); writeln(v);
  read(v); writeln(v);
  read(v); writeln(v)
end.
