{ three numbers read as reals, each printed: "7

8" }
var v: real;
begin
  read(v); writeln(v);
  read(v); writeln(v);
  read(v); writeln(v)
end.
