-- The maths built-ins and their unit rules: an angle comes out as an ANGLE, two operands
-- are of one property type.
print pi(), 2 * pi()
print min(3, 1, 2), max(3, 1, 2), min(3 {M}, 250 {CM}), max(1 {BAR}, 14 {PSI}), min(7)
print floor(2.7), floor(-2.5), ceil(2.2), ceil(-2.5), floor(2.7 {M}), ceil(2.2 {KG}), floor(5)
print mod(7, 3), mod(-7, 3), mod(7.5, 2), mod(250 {CM}, 1 {M}), mod(7, 0)
print atan(1) # DEG, asin(0.5) # DEG, acos(0) # DEG, atan(50 {%})
print atan2(1 {M}, 1 {M}) # DEG, atan2(1, -1) # DEG, atan2(0, 0)
print sinh(1), cosh(0), tanh(1), sinh(1000)
print asin(2), acos(1 {M}), sinh(1 {KG}), floor('x'), mod(1 {M}, 1 {S}), min(1, 1 {M})
print max()
