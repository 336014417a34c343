{ three numbers read as reals, each printed: "99999999999 -2147483649 32768" }
var v: real;
begin
  read(v); writeln(v);
  read(v); writeln(v);
  read(v); writeln(v)
end.
