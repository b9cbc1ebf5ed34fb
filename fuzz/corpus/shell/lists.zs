-- The list built-ins, each one call of the library.
L = [1, 'two', [3, 4], 5 {KG}]
print head(L), tail(L), list_num(L), elem(L, 3), elem(L, 4) # LB
print head([]), tail([]), tail([1]), list_num([]), head('x'), tail('x'), list_num('x')
print elem(L, 0), elem(L, 5), elem(L, -1), elem(L, 2.0), elem(L), elem('x', 1), elem(L, '2')
print repl_elem(L, 2, 'TWO'), L
print repl_elem(L, 5, 'x'), repl_elem(L, 1), repl_elem('x', 1, 2)

-- A model variable with indexes reads as the list of its values.
N = 1
TRAY.T[3] = 85 {C}
while N <= list_num(TRAY.T) do
  if elem(TRAY.T, N) > 80 {C} then print 'tray', N, 'is at', elem(TRAY.T, N) end
  N = N + 1
end

-- Items of a list literal stay as written: identifiers, not their values.
X = 7
print [X, FEED.T], elem([X], 1) + 1, typeof(head([X])), [X] == [X], [X] == [7]
