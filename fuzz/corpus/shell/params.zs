-- Parameters live in the library's tables: global, and one local table per block.
X = 2.5 {M}
print X, typeof(X), defined(X), linked(X), read_only(X)
show

-- The library's own linked parameters, and the shell's two.
print typeof(P_AMB), linked(P_AMB), read_only(P_AMB), P_AMB # BAR, 1 {BARG} # BAR
P_AMB = 0.9 {BAR}              -- 1 {BARG} below is read at the new ambient pressure
print P_AMB # BAR, 1 {BARG} # BAR
P_AMB = 'high'
print typeof(DATE), read_only(DATE), DATE == DATE, length(DATE) > 20
DATE = 'today'
print SCRIPT, LINE, linked(LINE), read_only(SCRIPT)
SCRIPT = 'other'

-- Names the library refuses.
lower = 1
print lower
local a
undef NOT_THERE
print &<x>

-- & references inside identifiers: the library expands them when they are evaluated.
N = 2
UNIT2 = 'PA'
print typeof(UNIT&N), UNIT&N, FEED&<.>T, [FEED.&<T>]
NAME = 'feed'
print &NAME.T, &<NAME>.P # PSI
TRAY&N = 'built by reference'
print TRAY2
print TRAY&<N, A&B

-- Locals: defined in a block, gone at its end; show local lists them.
do
  local A = 1
  local B
  print A, B
  show local
  undef A
  show local
end
show local
print parameters(), num_defined()
undef X
print defined(X), X, num_defined()
