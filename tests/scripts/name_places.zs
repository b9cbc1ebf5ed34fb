-- A name read again and again must follow each change of what it names: a local that comes
-- to hide a global, an undef, a block left, a call that hides its caller's locals, and the
-- rounds of a for loop, each a block of its own.
X = 'global'
for I in 1 .. 3 do
  print I, X
  if I == 2 then
    local X = 'local of round 2'
    print I, X
  end
  print I, X
end
print X

-- A local made in one round is gone in the next, whatever the loop's name does.
for I in 1 .. 3 do
  print I, Y
  local Y = I
  if I == 2 then undef I end
  print I, Y
end

for I in [1, 'two', 3.5] do
  I = I // ''
  print I
end

-- The same name at every depth of a call, and the caller's local hidden.
function DEPTH(N)
  if N == 0 then return Z end
  local Z = N
  return Z // ' ' // DEPTH(N - 1)
end
Z = 'bottom'
do
  local Z = 'caller'
  print DEPTH(3)
  print Z
end

-- Gone and back again.
W = 1
while W < 4 do
  print W
  if W == 2 then
    undef W
    W = 10
  end
  W = W + 1
end
print W
