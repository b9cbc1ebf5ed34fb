-- Every kind of runtime error, reported once at the operator or call, the library's own
-- message after it; an operand already bad or undefined adds no second report.
print 1 {M} + 1 {S}
print 1 / 0, 1.5 / 0
print log(-1), sqrt(-4)
DUTY = FLOWW * 2
print sqrt(1, 2), round(1), pi(1)
print 1 {KG} # M
print (1 / 0) + 1, sqrt(1 / 0)
print 1 {KG} < 1 {M}, 1 {KG} <= 1 {M}
print 'abc' + 1, [1, 2] * 2
print NO.SUCH + 1
print 2 ^ 0.5 {M}, 2 {M} ^ 0.5
print -(20 {C})
print 5 {KG} ## 'LB', 5 ## LB
X = 1
X = 'text'
LINE = 3
if 'TRUE' then print 'never' end
if NOTHING then print 'never' else print 'nor this' end
while 1 do print 'never' end
for N in 5 do print N end
print atan(1 {M}), min(1 {M}, 1 {S}), atan2(1 {M}, 1 {S})
print 'done'
-- A parameter that holds nothing yet, used as an operand.
local EMPTY
print EMPTY + 1, 1 .. 2.5
