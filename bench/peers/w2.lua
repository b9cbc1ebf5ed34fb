-- W2 in Lua: a string that holds "2.5" plus 3 (Lua converts the string on each addition).
local s = "2.5"
local n = 5000000
local clock = os.clock
local best, loop = 1e9, 1e9
for rep = 1, 5 do
  local t0 = clock()
  local r
  for k = 1, n do r = s + 3 end
  best = math.min(best, (clock() - t0) * 1e9 / n)
  t0 = clock()
  for k = 1, n do r = s end
  loop = math.min(loop, (clock() - t0) * 1e9 / n)
end
print(string.format("W2 lua %.1f ns (loop alone %.1f)", best, loop))
