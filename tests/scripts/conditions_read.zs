-- A condition that compares a string built-in's answer with a number is answered where the
-- two stand. R collects what the if statements decide; the list after it is the same six
-- comparisons as values, which go the operator's way: the two must agree on every line.
S = 'abcdefghi'
for N in [8, 9, 10, 9.0, 8.5, 9.5, -1, 0 {M}, 9 {%}, 0.09 {FRACTION}] do
  R = ''
  if length(S) < N then R = R // 'T' else R = R // 'F' end
  if length(S) > N then R = R // 'T' else R = R // 'F' end
  if length(S) == N then R = R // 'T' else R = R // 'F' end
  if length(S) <> N then R = R // 'T' else R = R // 'F' end
  if length(S) <= N then R = R // 'T' else R = R // 'F' end
  if length(S) >= N then R = R // 'T' else R = R // 'F' end
  print N, R, [length(S) < N, length(S) > N, length(S) == N, length(S) <> N, length(S) <= N, length(S) >= N]
end

-- Literals on the right, each built-in that reads in place, and arguments of every kind it
-- reads there: literals, parameters holding a text, a number or a list.
P = 2
T = 'cd'
L = [1, 2]
R = ''
if length('abc') == 3 then R = R // 'T' else R = R // 'F' end
if index(S, T) == 3 then R = R // 'T' else R = R // 'F' end
if index(S, 'x') > 0 then R = R // 'T' else R = R // 'F' end
if index(S, 'c', P) >= 3.0 then R = R // 'T' else R = R // 'F' end
if length(P) == 1 then R = R // 'T' else R = R // 'F' end
if length(substr(S, P)) == 8 then R = R // 'T' else R = R // 'F' end
if length(S) > P then R = R // 'T' else R = R // 'F' end
if length(S) < 1 {KM} then R = R // 'T' else R = R // 'F' end
print R, [length('abc') == 3, index(S, T) == 3, index(S, 'x') > 0, index(S, 'c', P) >= 3.0]
print [length(P) == 1, length(substr(S, P)) == 8, length(S) > P, length(S) < 1 {KM}]

-- A gauge unit on the right is read at the ambient pressure of the moment: 9 {PSIG} is below
-- 10 {PSIG} at any ambient pressure, and the literal read before the change would not be.
if length(S) < 10 {PSIG} then print 'below' else print 'not below' end
P_AMB = 100 {PSI}
if length(S) < 10 {PSIG} then print 'below' else print 'not below' end
print length(S) < 10 {PSIG}
P_AMB = 101325

-- while asks its condition each round the same way.
W = ''
while length(W) < 5 do W = W // 'ab' end
print W

-- Arguments that are a function's parameters, a loop's name and a number with a unit.
function LONGER(T, N)
  if length(T) > N then return 'longer' end
  return 'not longer'
end
print LONGER('abc', 2), LONGER('abc', 3)
for X in ['a', 'abcd'] do
  if index(X, 'c') >= 3 then print X, 'has c at 3 or later' else print X, 'has none' end
end
if length(2.5 {KG}) == 3 then print 'three' else print 'not three' end

-- Conditions that cannot be answered so: each is reported as the operator's way reports it,
-- and an if that reported runs neither branch.
E = [1]
Q = 'x'
if substr(S, 0) > 1 then print 'yes' else print 'no' end
if substr(S, 2) > 1 then print 'yes' else print 'no' end
if length(E) > 1 then print 'yes' else print 'no' end
if length(S, 1) > 1 then print 'yes' else print 'no' end
if index(S) > 0 then print 'yes' else print 'no' end
if length(S) > NOTHING then print 'yes' else print 'no' end
if length(S) > Q then print 'yes' else print 'no' end
if length(S) > 'x' then print 'yes' else print 'no' end
if length(S) == [9] then print 'yes' else print 'no' end
if length(NOTHING) > 1 then print 'yes' else print 'no' end
if length(L) > 1 then print 'yes' else print 'no' end
if removestr(S, 1, 2) == 7 then print 'yes' else print 'no' end
if insertstr(S, T, Q) > 0 then print 'yes' else print 'no' end
print 'done'

-- Under strict the first of them ends the script.
strict on
if substr(S, 0) > 1 then print 'yes' else print 'no' end
print 'not reached'
