-- A list literal of constants is held packed; one with an item to compute is a node per
-- item. Both give the same list, whichever item is the first to compute.
print [1 + 0, 'a', B, [2, [3]], -4.5, [], 2.5e300, 'it''s', FEED.T, [[]]]
print [1, 'a', B, [2, [3]], -4.5, [], 2.5e300, 'it''s', FEED.T, [[]]]
print [1, 'a', B, [2, [3]], -4.5, [], 2.5e300, 'it''s', FEED.T, [[]], 0 + 1]
print [1, 'a', [2, 1 + 2], B]
-- Identifiers stay identifiers, a gauge pressure is read at the ambient pressure of the
-- moment, and each evaluation is a list of its own.
print typeof(elem([1, 'a', B], 3)), typeof(elem([1 + 0, 'a', B], 3)), elem([[1, 2], [3]], 2)
L = [1, 2]
M = L // [3]
print L, M, [1, 2, 3] == M
N = 0
while N < 2 do
  print elem([1 {BARG}, 2], 1) # BAR
  P_AMB = 2 {BAR}
  N = N + 1
end
