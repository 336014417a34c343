{ three numbers read as integers, each printed: "99999999999 -2147483649 32768" }
var v: integer;
begin
  read(v); writeln(v);
  read(v); writeln(v);
  read(v); writeln(v)
end.
