-- Nested loops of integer arithmetic, as loops.pas.
local n = io.read("n")
local s, c = 0, 0
for i = 1, n do
  for j = 1, 10000 do
    s = s + 2 * j - 1
    if s >= 1000000 then
      s = s - 1000000
      c = c + 1
    end
  end
end
print(c .. " " .. s)
