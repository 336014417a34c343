-- The midpoint sum in blocks, as series.pas.
local n = io.read("n")
local h = 1.0 / (100 * n)
local s = 0.0
for b = 0, 99 do
  local t = 0.0
  for i = 1, n do
    local x = (b * n + i - 0.5) * h
    t = t + 4.0 / (1.0 + x * x)
  end
  s = s + t
end
print(string.format("%f", s * h))
