{ three numbers read as reals, each printed: "+3 +0.5 +" }
var v: real;
begin
  read(v); writeln(v);
  read(v); writeln(v);
  read(v); writeln(v)
end.
