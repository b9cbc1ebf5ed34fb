-- S1: a typed sum, a million steps
X = 0 {KG}
for I in 1 .. 1000000 do
  X = X + 1.5 {KG}
end
print X
