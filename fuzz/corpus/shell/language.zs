-- Logical literals.
print TRUE, FALSE, not TRUE, TRUE and FALSE, typeof(TRUE)
N = 0
while TRUE do
  N = N + 1
  if N == 3 then break end
end
print 'stopped at', N

-- for over a list, over a range (each integer), with break and continue; the name is a
-- local of the loop's block.
for X in [1, 2 {KG}, 'three'] do print X end
for I in 1 .. 5 do
  if I == 2 then continue end
  if I == 4 then break end
  print 'I =', I
end
for I in 3 .. 1 do print 'never' end
print defined(I)
L = [10, 20]
for X in L do L = L // [X + 1] end
print L

-- Functions: called before their definition, parameters and locals their own, globals and
-- the model visible; return with and without a value.
print AREA(2 {M}), FACT(10), NOTHING_BACK()
function AREA(D)
  return pi() * D ^ 2 / 4
end
function FACT(N)
  if N < 2 then return 1 end
  return N * FACT(N - 1)
end
function NOTHING_BACK()
  return
end
G = 5
function USES(A)
  local B = A + G
  G = G + 1
  return B + FEED.T
end
print USES(1), G
do
  local HIDDEN = 1
end
function SEES_NO_LOCALS()
  return defined(HIDDEN)
end
do
  local HIDDEN = 1
  print SEES_NO_LOCALS()
end
function AREA2(AREA)
  return AREA * 2
end
print AREA2(3)
print AREA(1, 2)

-- digits, bare numbers, round, ptype.
print 3.5, 2 ^ 0.5, 1 {KG} # LB
digits 10
print 2 ^ 0.5, [1 / 3, 2 {KG} / 3]
digits 3
print 2 ^ 0.5
digits 6
digits 18
print string(3.5), round(2.346 {KW}, 2), round(1234.5, -2), round(2.5, 0), round(-2.5, 0)
print ptype(30 {C} - 20 {C}), ptype(20 {C}), ptype(3), ptype(3.5), ptype('x')

-- # and ## with the new precedence: the whole product, no brackets.
print 2 {M} * 3 {M} # FT2, 1 {KW} * 1 {H} # KWH, 1 {M} + 1 {CM} # CM
U = 'LB'
print 1 {KG} # (U), 1 {KG} # ('G')
print 5 ## 'BAR', 5 ## '', 5.0 ## 'BAR'
print 1 + 10 {%}, 1 + 0.1, 100 {%} + 10 {%}
