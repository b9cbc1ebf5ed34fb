-- A name holding a text takes a new text, or an appended one, in its own record: each result
-- must be what the copy or the join gives, whose results are built here through a bracketed
-- join or a name that holds no text yet (which the record-kept way does not take).
S = ''
G = ''
N = 0
while N < 200 do
  S = S // 'abcdefg'
  G = (G // 'abcdefg')
  if S <> G then
    print 'differs at', N
  end
  N = N + 1
end
print length(S), length(G), S == G, substr(S, 1395)
-- A long text replaced by a short one, and by nothing at all.
S = 'x'
print S, length(S)
S = ''
S = S // ''
print '[' // S // ']', length(S)
S = S // 'tail'
print S
-- A text taken from another name is a copy: changing either leaves the other alone.
T = 'from T'
S = 'old'
S = T
T = T // ' and more'
print S, '|', T
S = S // '!'
print S, '|', T
-- The name's own text as the operand goes the general way.
S = 'ab'
S = S
print S
S = S // S
print S
-- Not a text yet: a number becomes a text, and a text joined to a number joins its digits.
S = 12
S = 'twelve'
print S
S = 12
S = S // 'x'
print S
-- A name holding an identifier, or a list, is not a text.
L = [1, 2]
L = L // 'x'
print L
-- The shell's limit on a text still holds, with the same report.
S = 'a'
N = 0
while N < 23 do
  S = (S // S)
  N = N + 1
end
T = S
S = S // T
print length(S)
S = S // 'x'
