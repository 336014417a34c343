{ three numbers read as reals, each printed: "0x1A 7" }
var v: real;
begin
  read(v); writeln(v);
  read(v); writeln(v);
  read(v); writeln(v)
end.
