-- W5 in Lua: set then read one of 1000 names of a table, the next name each step.
local names = {}
for i = 0, 999 do names[i + 1] = "PARAM_" .. i end
local t = {}
for i = 1, 1000 do t[names[i]] = 2.5 end
local n = 5000000
local clock = os.clock
local best, loop = 1e9, 1e9
for rep = 1, 5 do
  local t0 = clock()
  local j, r = 1, nil
  for k = 1, n do
    local name = names[j]
    t[name] = 2.5
    r = t[name]
    j = j + 1
    if j > 1000 then j = 1 end
  end
  best = math.min(best, (clock() - t0) * 1e9 / n)
  t0 = clock()
  j = 1
  for k = 1, n do
    local name = names[j]
    r = name
    j = j + 1
    if j > 1000 then j = 1 end
  end
  loop = math.min(loop, (clock() - t0) * 1e9 / n)
end
print(string.format("W5 lua %.1f ns (loop alone %.1f)", best, loop))
