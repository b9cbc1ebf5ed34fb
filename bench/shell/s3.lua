-- S3: appends to a text kept short, with substr and index (of the last occurrence)
local s, n = "", 0
for i = 1, 200000 do
  s = s .. "abc"
  if #s > 60 then s = string.sub(s, 31) end
  n = n + (string.match(s, ".*()ca") or 0)
end
print(n, s)
