-- Truth comes from the library's coercion to a logical.
print not 0, not 1, not '', not 'FALSE', not [], not [0], not 0 .. 0, not 1 .. 0, not 2 .. 3

-- and / or decide as the library's short-circuit logic does.
print 1 and 0, 1 and 2, 0 or 0, 0 or 'x', 1 or 0
print 'a' // 'b' and 1, [1] and [2], regexp('x') and 1, regexp('x') or 1

-- The right side is evaluated only when the left one leaves the answer open: the unknown
-- unit is reported once, for the last two.
print 0 and (1 {KG} # FOO), 1 or (1 {KG} # FOO), 1 and (1 {KG} # FOO), 0 or (1 {KG} # FOO)

-- Comparisons: < > == from the library, <> <= >= from not and the three.
print 1 < 2, 2 < 1, 2 > 1, 1 == 1, 1 == 1.0, 1 <> 2, 1 <= 1, 2 <= 1, 1 >= 1, 0 >= 1
print 'abc' < 'abd', 'b' > 'abc', '10' < '9', '10' < 9, 10 == '10', '2.0' == 2
print 1 {KG} < 2 {LB}, 1000 {G} == 1 {KG}, 20 {C} > 60 {F}, 1 {KG} < 1 {M}
print 'a' < 1, 'a' <= 1, 'a' >= 1, 'a' <> 1
print [1, 'a', [2]] == [1, 'a', [2]], [1, 2] == [1, 3], [1] == [1, 2], [1, 'x'] <> [1, 'x']
print 1 .. 3 == 1 .. 3, 1 .. 3 == 1 .. 4, TRUE_NAME == TRUE_NAME, 1 == [1]

-- Values the equality operator does not compare: a message on standard error.
print enum('A') == enum('A')
