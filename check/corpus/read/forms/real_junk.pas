{ three numbers read as reals, each printed: "12abc 3" }
var v: real;
begin
  read(v); writeln(v);
  read(v); writeln(v);
  read(v); writeln(v)
end.
