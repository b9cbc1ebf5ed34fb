-- S4: a list built by appends, summed by position
L = []
for I in 1 .. 10000 do
  L = L // [I]
end
S = 0
for I in 1 .. 10000 do
  S = S + elem(L, I)
end
print S
