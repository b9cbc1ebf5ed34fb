-- Parameters and & references: a small sizing of the drum's relief valves, one per case.

-- Global parameters hold values with units; the library's P_AMB is the ambient pressure.
print 'Ambient pressure:', P_AMB # BAR, 'so 1 BARG is', 1 {BARG} # BAR

-- A parameter per case, built by reference: CASE1, CASE2, ... hold the relief loads.
N = 1
while N <= 3 do
  CASE&N = N * 2500 {KG/H}
  N = N + 1
end
show

-- Reading them back by reference, and the largest of them.
N = 1
MAX = 0 {KG/H}
while N <= 3 do
  if CASE&N > MAX then MAX = CASE&N end
  print 'Case', N, 'load', CASE&N
  N = N + 1
end
print 'Design load:', MAX, '=', MAX # LB/H

-- A reference may also name a text: &<...> takes any name, and the value is upper-cased.
STREAM = 'feed'
print 'Feed pressure, by reference:', &STREAM.P
print string2id('&stream.t'), id2string(string2id('&stream.t'))

-- Local parameters belong to their block and hide global ones while it runs.
do
  local MAX = 1 {KG/H}
  print 'Inside the block MAX is', MAX
  show local
end
print 'Outside it is', MAX, 'again;', SCRIPT, 'line', LINE
