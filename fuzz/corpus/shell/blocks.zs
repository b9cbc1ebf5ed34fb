-- Statements: one a line or several separated by ';'.
X = 1; Y = X + 1; print X, Y
X = Y                 -- an identifier on the right is resolved: X holds 2, not the name Y
Y = 10; print X

-- if / else, with conditions made TRUE by the library's logic.
if X == 2 then print 'two' else print 'not two' end
if '' then print 'empty is true' else print 'empty is false' end
if NOTHING then print 'unresolved is true' else print 'unresolved is false' end
if 0 then
  print 'no'
else
  if 1 then print 'nested' end
end

-- while, with a counter; do ... end is a block of its own.
N = 0; S = 0
while N < 5 do
  N = N + 1
  S = S + N
end
print N, S
do print 'in a block' end
while 0 do print 'never' end

-- Each block has its own local table: a local hides a global of the same name and is gone
-- when the block ends.
G = 'global'
do
  local G = 'local'
  print G
  do
    print G
    G = 'changed'
  end
  print G
  show local
end
print G
do local L; print typeof(L), L; show local end
print L

-- undef removes a parameter; show lists what is there.
T = 1
undef T
print T
show
