{ three numbers read as reals, each printed: "-0 - 0 -0.0" }
var v: real;
begin
  read(v); writeln(v);
  read(v); writeln(v);
  read(v); writeln(v)
end.
