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
