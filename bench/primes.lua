-- The primes below n by trial division, as primes.pas: d divides m when m / d is whole,
-- which adding and taking away 2^52 (rounding a double to a whole number) leaves unchanged.
local n = io.read("n")
local count, r = 0, 1
for m = 2, n - 1 do
  if (r + 1) * (r + 1) <= m then r = r + 1 end
  local isp = 1
  for d = 2, r do
    local q = m / d
    if q + 4503599627370496.0 - 4503599627370496.0 == q then
      isp = 0
      break
    end
  end
  count = count + isp
end
print(count)
