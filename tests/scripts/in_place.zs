-- Numbers combined and assigned where they stand give what the library's operators give,
-- reports included: every operator on pairs that combine, pairs that do not, and targets
-- that are no plain number parameter.
A = 7
B = 2
R = 2.5 {KG}
S = 1.5 {KG}
F = 10 {%}
for P in [[A, B], [B, A], [R, S], [A, R], [1, F], [2147483647, 1], [-8, 0], [0, 0.5]] do
  X = elem(P, 1)
  Y = elem(P, 2)
  print X, Y, ':', X + Y, X - Y, X * Y, X / Y, X ^ Y
  print '  ', X < Y, X > Y, X == Y, X <> Y, X <= Y, X >= Y
end

-- The same through X = X op Y, where the result takes X's record.
X = 7
X = X + 2
print X
X = X * 2.5
print X
X = X / 0
print X
X = 1 {M}
X = X + 1 {S}
print X
X = 1 {M}
X = X - 2 {S}
X = X * 2 {S}
print X
X = X ^ 0.5
print X
X = 2147483647
X = X + 1
print X
X = 3 {C}
X = X - 1 {C}
print X, ptype(X)

-- Comparisons that do not compare, and a name that names nothing.
print 1 {M} < 1 {S}, 1 {M} >= 1 {S}, 1 {M} == 1 {S}, 1 {M} <> 1 {S}
print NOTHING + 1, 1 < NOTHING

-- A target holding a text, a local holding nothing, a linked parameter and a model
-- variable: each is assigned as before.
T = 'text'
T = A + B
print T, typeof(T)
do
  local U
  U = U + 1
  print U
end
print 1 {BARG} + 0
P_AMB = P_AMB + 100000
print P_AMB, 1 {BARG} + 0
P_AMB = 101325
FEED.T = FEED.T + 5
print FEED.T
LINE = LINE + 1

-- The loop's name assigned by each round where the body left it: a text, a list, undefined,
-- hidden by a local, and the same name in a loop inside.
for I in 1 .. 4 do
  if I == 1 then I = 'one' end
  if I == 2 then I = [I, I] end
  if I == 3 then undef I end
  print I
end
for I in 1 .. 3 do
  local I = I * 10
  print I
end
for I in 1 .. 2 do
  for I in 5 .. 6 do print I end
  print I
end
for I in [1, [2, 3], 'four', 5 {KG}] do
  print I
  I = I // ''
end
for I in 1 .. 5 do
  if I == 2 then continue end
  if I == 4 then break end
  print I
end
print I

-- Units after # and ## are located once a node; what they give follows the ambient
-- pressure of each moment, and every pairing the operators refuse is still reported.
for N in [3, 2.5, 2.5 {BAR}, 100 {%}] do
  print N ## 'BARG', N ## 'NONE', N # PSI, N # 'KPAG', N # C
end
for A in [101325, 50000, 101325] do
  P_AMB = A
  P = 1 ## 'BARG'
  print P, P # PSI, P # PSIG, P # 'BAR', 14.7 {PSIG} # BARG
end
D = 30 {C} - 20 {C}
print D # DELTAF, D # C, D # 'DELTAC', 2 {KG} * 3 {M} # LB-FT, 2 {KG} * 3 {M} # KG-M
print 5 ## BAR, 5 ## 'NOUNIT', 5 # NOUNIT, 5 {KG} # M, 1e999 # PSI

-- X = X op expr: the right side runs first, and what it does to X is what the left reads.
function BUMP()
  X = X * 10
  return 1
end
function DROP()
  undef X
  return 1
end
function TEXT()
  X = 'a'
  return 1
end
function HIDE()
  local X = 100
  return X
end
X = 2
X = X + BUMP()
print X
X = X - (X * 2 + 1)
print X
X = 3 {KG}
X = X * (2 + 1)
print X
X = 1 {M} + length('abc')
print X
X = X + DROP()
print X
X = 5
X = X + TEXT()
print X
X = 5
X = X + HIDE()
print X
do
  local X = 1
  X = X + HIDE()
  print X
end
N = 0
for I in 1 .. 3 do N = N + index('abcabc', 'bc') * I end
print N

-- The tables hold what the writes in place left: the round's name as show local lists it,
-- and a global a call adds to.
Z = 0
for K in 1 .. 2 do
  Z = Z + K
  show local
end
function ADD(D)
  Z = Z + D
  return Z
end
print ADD(5), Z, ADD(0.5), Z
