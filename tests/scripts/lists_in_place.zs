-- A list grown in place is the same list to every reader: print, show, parameters(), &
-- references, the library's resolution, elem and list_num, locals of a block and of a call.
L = [1]
L = L // [2] // [3]
L = L // [4, 'five']
print L, list_num(L), elem(L, 5), elem(L, 6), head(L), L // [7]
N = 2
ITEM2 = [8]
ITEM2 = ITEM2 // [9]
print ITEM&N, typeof(L), elem(L, N + 2)
M = L
M = M // ['m']
print L, M
for X in L do L = L // [X] end
print list_num(L)
do
  local K = []
  K = K // [1]
  K = K // [2]
  print K, list_num(K), elem(K, 2)
  L = L // ['from a block']
end
print elem(L, list_num(L))
function GROW(N)
  local G = []
  for I in 1 .. N do G = G // [I * I] end
  return G
end
print GROW(4), elem(GROW(3), 3)
undef L
print L
L = 'text'
L = L // [1]
print L
L = [1]
L = L // 6
print L
-- Constant items join as they are: a name stays a name until it is read, a list stays one item.
K = []
K = K // []
K = K // [[1, 2], TRUE, NAMED]
K = K // [2.5 {KG}]
NAMED = 'late'
J = 3
print K, list_num(K), elem(K, 1), elem(K, 3), elem(K, J), elem(K, J + 1), elem(K, '2')
print elem(K, 1.5)
print elem(K, 5)
print elem(K, 0)
-- One use of a name sees each list the name comes to hold, and none once it holds none.
Q = [10, 20]
for R in 1 .. 4 do
  print R, list_num(Q), elem(Q, 1)
  Q = Q // [R]
  if R == 1 then Q = [30] end
  if R == 2 then Q = 'text' end
  if R == 3 then Q = [40] end
end
print Q
function TOP()
  return elem(Q, list_num(Q))
end
print TOP()
do
  local Q = [70]
  print TOP(), elem(Q, 1)
end
-- An item that is a name counts as what the name holds when it is read.
A = 2
B = 'two'
L = [A, B, NOBODY, [A]]
S = 10
S = S + elem(L, 1)
print S, elem(L, 1) * 3, 1 - elem(L, 1)
A = 2.5 {KG}
print elem(L, 1) + 1 {KG}
S = S + elem(L, 2)
print S
S = S + elem(L, 3)
print S
print 1 + elem(L, 4)
-- Names an item holds are read where they are at each use: other names, a local that hides
-- one, a name undefined since.
A = 1
B = 10
L = [A, B, A]
T = 0
for K in 1 .. 3 do T = T + elem(L, K) end
print T
do
  local A = 100
  T = T + elem(L, 1)
end
T = T + elem(L, 3)
print T
undef B
T = T + elem(L, 2)
print T
T = 0
T = T + elem(L, 4)
T = T - elem(L, 1.5)
T = T * elem(L, K - 2)
print T
-- A local list stays where its use found it while blocks opened deeper move the frames.
do
  local P = [1]
  P = P // [2]
  for R in 1 .. 3 do
    print elem(P, 2), list_num(P)
    do do do do do do do do do do do do do do do do do do
      P = P // [R]
    end end end end end end end end end end end end end end end end end end
  end
  print P
end
