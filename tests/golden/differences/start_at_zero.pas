{ Every variable starts at 0 or 0.0. }
var a: integer;
    x: real;
begin
  writeln(a, ' ', x)   { expect: 0 0.000000 }
end.
