-- Number literals: the text goes through the library's coercion.
print 42, -12, 1.5d3, 1.5D-2, .5, 2e3, 2147483648
print 2.5 {KG}, 2.5{lb}, 100 {kpa}, -40 {C}

-- The five operators and negation, with precedence and associativity.
print 1 + 2 * 3, (1 + 2) * 3, 7 / 2, 8 / 2, 2 ^ 3 ^ 2, -2 ^ 2, 2 ^ -1
print 10 - 4 - 3, 100 / 10 / 5, - (3 - 5), -(-2)
print '2' + 3, 'abc' + 1, 1 / 0, 2 * 3 {LB}

-- Units: the number service carries them through.
print 20 {C} + 5, 1 {KG} + 500 {G}, 10 {M} * 2 {M}, 100 {KM} / 2 {H}
print 30 {C} - 20 {C}, 20 {C} + 20 {C}, 1 {KG} + 1 {M}

-- Functions of one argument, and rounding.
print sqrt(16), sqrt(9 {M2}), abs(-3), exp(0), log(1), log10(1000)
print sin(0), cos(0), tan(0), sin(90 {DEG})
print int(2.5), int(-2.5), int(2.49), int(-0.5), int(7), int(2.5 {KG}), int('x')
print sqrt(-1), log(0), abs(20 {C})

-- # shows a number in another unit; ## moves between untyped and typed.
print 1 {KG} # LB, 1 {KG} # 'LB', 1 {KG} # {G}, 100 {C} # F, 1 {BAR} # (' PSI'), 2 {ATM} # kpa
print 5.0 ## 'KG', 5 {KG} ## '', 2 {LB} ## 'NONE'
print 1 {KG} # M
print 1 {KG} # FOO
print 'x' # LB
print 5 {KG} ## 'LB'
print 5.0 ## ''
print 5 ## LB
print 1 {KG} # kg
