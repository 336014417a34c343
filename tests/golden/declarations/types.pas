{ Each group gets the type named after it, whatever comes before or after it. }
var r1, r2: real;
    i1: integer;
    r3: real;
begin
  r1 := 1; r2 := 2; r3 := 3; i1 := 4;
  writeln(r1, ' ', r2, ' ', r3, ' ', i1)   { expect: 1.000000 2.000000 3.000000 4 }
end.
