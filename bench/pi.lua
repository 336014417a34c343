-- Pi by the midpoint rule, as pi.pas.
local n = io.read("n")
local h = 1.0 / n
local s = 0.0
for i = 1, n do
  local x = (i - 0.5) * h
  s = s + 4.0 / (1.0 + x * x)
end
print(string.format("%f", s * h))
