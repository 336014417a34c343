-- A tiny program, as tiny.pas.
local n = io.read("n")
print("n = " .. n)
