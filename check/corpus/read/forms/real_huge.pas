{ three numbers read as reals, each printed: "1e39 -1e39 1e-50" }
var v: real;
begin
  read(v); writeln(v);
  read(v); writeln(v);
  read(v); writeln(v)
end.
