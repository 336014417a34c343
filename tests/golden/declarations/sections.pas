{ Several sections, surplus semicolons, and last declarations without one. }
var a, b: integer;;;
    x: real
var i: integer;
    j: integer
begin
  writeln(a, ' ', x, ' ', i);        { expect: 0 0.000000 0 }
  a := 3; x := a; b := a * 2; j := b - a;
  writeln(a, ' ', b, ' ', x, ' ', j) { expect: 3 6 3.000000 3 }
end.
