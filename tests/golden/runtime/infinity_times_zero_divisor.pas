{ x is 0 or an infinity after the if, so x * w may be a NaN, which fails both comparisons:
  a is still 0 at the division. Machine code that took the product for a number would
  narrow a to nothing on the last way and leave the zero test out. }
var x, w, z, a: real; k: integer;
begin
  x := 1e38; x := x * x; x := x * x; x := x * x; x := x * x;
  w := x;
  if k = 0 then x := 0;
  z := x * w;          { 0 * inf: NaN }
  a := 0;
  if z < 1 then writeln('lt') else
  if a < z then writeln('lt2') else writeln(5 / a)
end.
{ expect: deleni nulou }
{ status: 1 }
