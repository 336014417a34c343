{ three numbers read as reals, each printed: "1e5 1.5e-3 .5" }
var v: real;
begin
  read(v); writeln(v);
  read(v); writeln(v);
  read(v); writeln(v)
end.
