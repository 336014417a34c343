var x, w, z, a: real; k, i, j: integer;
begin
  read(i, k);
  for j := 1 to 3 do begin
    x := 3.4e38; x := x * 2; x := x * x;
    w := -x;
    if k = j then x := 0 else if k > j then x := -0.0;
    z := x * w + 1;
    a := z - z;
    if z < 1 then writeln('lt') else
    if a >= z then writeln(5 / a) else
    if i > z then writeln(i * i) else writeln(z / a, ' ', i * i)
  end
end.
