-- S2: gauge pressures shown in PSI
for I in 1 .. 200000 do
  P = I ## 'BARG'
  Q = P # PSI
end
print Q
