{ Chains of an overflow, a join, an operation and comparisons, as in
  infinity_times_zero_divisor.pas by other ways: a sum or product that may be a NaN fails
  every comparison, so nothing is learnt on the last way and every check there stays. }
var x, w, z, a, m: real; k, i: integer;
begin
  read(i);
  { a literal beyond single precision, a join with minus infinity: inf + -inf }
  x := 1e39; w := x; m := -x;
  if k = 0 then x := m;
  z := x + w;
  if z > i then writeln('gt') else if z <= i then writeln('le') else writeln(i * i);
  { the NaN rule: the left operand's NaN, signs and all }
  writeln(z, ' ', -z, ' ', z - i, ' ', -z * z);
  { an overflow by doubling, a join with -0: -0 * inf }
  x := 3e38; x := x * 2; w := x;
  if k = 0 then x := -0.0;
  z := x * w;
  a := 0;
  if z < 1 then writeln('lt') else if a < z then writeln('gt') else writeln(5 / a)
end.
{ expect16: 8192 }{ expect32: 16785408 }
{ expect: -nan nan -nan nan }
{ expect: deleni nulou }
{ status: 1 }
