{ Branches: the primes below n (from the input) by trial division. There is no mod: d
  divides m when the quotient m / d, a single-precision real, is a whole number, which
  adding and taking away 2^23 (rounding it to a whole number) leaves unchanged. The
  divisors run up to r, the whole square root of m, kept as m grows; a divisor found
  ends its loop by setting d to r. }
var n, m, d, r, isp, count: integer;
    q: real;
begin
  read(n);
  count := 0;
  r := 1;
  for m := 2 to n - 1 do
  begin
    if (r + 1) * (r + 1) <= m then r := r + 1;
    isp := 1;
    for d := 2 to r do
    begin
      q := m / d;
      if q + 8388608.0 - 8388608.0 = q then
      begin
        isp := 0;
        d := r
      end
    end;
    count := count + isp
  end;
  writeln(count)
end.
