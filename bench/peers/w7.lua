-- W7 in Lua: the last "the " of a 64-byte text (string.find from each hit on), then 8 bytes
-- from there.
local s = "the quick brown fox jumps over the lazy dog, and then it runs on"
local w = "the "
local find, sub = string.find, string.sub
local n = 1000000
local clock = os.clock
local best = 1e9
for rep = 1, 5 do
  local t0 = clock()
  local part
  for k = 1, n do
    local at, found = 1, 0
    while true do
      local i = find(s, w, at, true)
      if not i then break end
      found = i
      at = i + 1
    end
    part = sub(s, found, found + 7)
  end
  best = math.min(best, (clock() - t0) * 1e9 / n)
end
print(string.format("W7 lua %.1f ns", best))
