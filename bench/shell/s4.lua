-- S4: a list built by appends, summed by position
local l = {}
for i = 1, 10000 do l[#l + 1] = i end
local s = 0
for i = 1, 10000 do s = s + l[i] end
print(s)
