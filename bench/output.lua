-- Output: 2 n numbers, integers and reals alternately, as output.pas.
local n = io.read("n")
local x = 0.0
local write, format = io.write, string.format
for i = 1, n do
  x = x + 0.25
  write(i, " ", format("%f", x), "\n")
end
