{ The code store holds 499 instructions, the final STOP included. Each "x := x + 1"
  is six instructions (TA, TA, DR, TC, BOP, ST): 82 of them make 492, and
  "writeln('x = ', x)" six more (TA, WRT 2, TA, DR, WRT 1, WRT 0): 498 before STOP. }
var x: integer;
begin
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  x := x + 1; x := x + 1;
  writeln('x = ', x)
end.
{ expect: x = 82 }
