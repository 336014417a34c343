{ Every relational operator, both outcomes; an integer and a real compare by value. }
var a, b: integer;
    x: real;
begin
  a := 1; b := 2; x := 1;
  if a = b then write(1) else write(0);
  if a = x then write(1) else write(0);
  if a <> b then write(1) else write(0);
  if a <> x then write(1) else write(0);
  if a < b then write(1) else write(0);
  if b < a then write(1) else write(0);
  if a > b then write(1) else write(0);
  if b > a then write(1) else write(0);
  if a <= x then write(1) else write(0);
  if b <= a then write(1) else write(0);
  if a >= x then write(1) else write(0);
  if a >= b then write(1) else write(0);
  writeln;                { expect: 011010011010 }

  { Both sides are full expressions, each with its own leading sign. }
  if a < -b then write(1) else write(0);
  if -a > -b then write(1) else write(0);
  if a + b = 3 then write(1) else write(0);
  if 7/2 > 3 then write(1) else write(0);
  if 0.5 * 2 = a then write(1) else write(0);
  writeln                 { expect: 01111 }
end.
