{ three numbers read as integers, each printed: "+3 +0.5 +" }
var v: integer;
begin
  read(v); writeln(v);
  read(v); writeln(v);
  read(v); writeln(v)
end.
