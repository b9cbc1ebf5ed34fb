-- S1: a sum, a million steps
local x = 0.0
for i = 1, 1000000 do
  x = x + 1.5
end
print(x)
