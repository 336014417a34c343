{ Of two NaN operands the left one is the result: z is the processor's NaN of 0 * inf
  (printed -nan), n its negation. }
var x, w, z, a, n: real; k: integer;
begin
  x := 1e38; x := x * x; x := x * x; x := x * x; x := x * x;
  w := x;
  if k = 0 then x := 0;
  z := x * w;
  n := -z;
  a := 0;
  if z < 1 then writeln('lt') else
  if a < z then writeln('lt2') else begin
    writeln(z * n); writeln(n * z); writeln(z + n); writeln(n - z); writeln(z / n)
  end
end.
{ expect: -nan }
{ expect: nan }
{ expect: -nan }
{ expect: nan }
{ expect: -nan }
