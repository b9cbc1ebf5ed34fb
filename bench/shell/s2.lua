-- S2: gauge pressures shown in PSI
local amb, psi = 101325.0, 6894.757293168
local q
for i = 1, 200000 do
  local p = i * 1e5 + amb
  q = p / psi
end
print(q)
