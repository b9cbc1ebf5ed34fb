-- Bad input that must neither crash nor leak: endless recursion, a string doubled until
-- the shell's limit, a parameter named like a function.
function FOREVER(N)
  return FOREVER(N + 1)
end
print FOREVER(1)
print 'after the recursion'
function TWICE(N)
  TWICE(N + 1)
  TWICE(N + 1)
end
TWICE(1)
S = 'ab'
N = 0
while N < 40 do
  S = S // S
  N = N + 1
end
print 'stopped at', N, typeof(S)
function F(F)
  return F + 1
end
print F(1)
