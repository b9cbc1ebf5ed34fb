-- Every kind of value the language writes, printed and named by typeof.
print 'single', "double", 'it''s', "say ""hi""", '', '100% %d'
print [], [1, 'ab', []], [[1, [2, [3]]]], 3 .. 7, -2 .. 0
print typeof(1), typeof(1.5), typeof(1 / 0), typeof('s'), typeof([]), typeof(1 .. 2)
print typeof(regexp('a+')), typeof(glob('*.T')), typeof(1 == 1), typeof(NOTHING)
print typeof(enum('A')), typeof(bounded(1, 0, 2)), typeof(typeof(1)), typeof(1 .. 'x')
print regexp('^a+$'), glob('FEED.*'), regexp(glob('FEED.?')), regexp(1)

-- Concatenation joins texts, or lists item by item.
print 'ab' // 'cd', 1 // 'x', 2.5 {KG} // '', 1 == 1 // '!', [1] // [2, [3]], [1] // 'x'
-- An operand naming a parameter or model variable joins as its value, any other name as
-- itself; list items stay as written.
W = 'word'; L = [1]
print W // '!', NOBODY // '!', FEED.T // '', L // [W], [W] // L

-- Conversions by the coercion matrix.
print number('2.5 {KG}'), number('-12'), number('1.'), number(' 5'), number(1 == 1)
print string(12), string(1.5 {M}), string(1 == 0), string([1]), string(regexp('x'))
print logical(''), logical('FALSE'), logical(0.0), logical([]), logical(0 .. 3), logical(NOTHING)
print deref(NOTHING), deref(NO.SUCH), deref(FEED.T), number(FEED.T)

-- Enumerations: built from names, selected by index (from 0) or by name in any case.
E = enum('OFF', 'ON', 'AUTO')
print E, enum_index(E), enum_name(E)
E = enum_set(E, 'auto'); print enum_name(E), enum_index(E)
E = enum_set(E, 1); print enum_name(E)
E = enum_set(E, 3); print enum_name(E)
E = enum_set(E, 'MANUAL'); print enum_name(E)
print enum(['A', 'B']), enum(), enum_name(3), enum_index('x'), enum_set(1, 2)

-- Bounded numbers: the value stays within its bounds, moving a bound pulls the value along.
B = bounded(5, 0, 10); print B
B = bounded_set(B, 11); print B
B = bounded_set(B, 10); print B
B = bounded_lower(B, 7); print B
B = bounded_upper(B, 3); print B
B = bounded_set(B, 5); print B
R = bounded(2.0, 1.5, 2.5); print R
print bounded_set(R, 2.6), bounded_set(R, 1.5), bounded_set(bounded(2, 0, 5), 3.7)
print bounded(50 {C}, 0 {C}, 100 {C}), bounded('x', 0, 1), bounded(1, 2), bounded_set(1, 2)
