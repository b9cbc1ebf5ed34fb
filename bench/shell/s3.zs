-- S3: appends to a text kept short, with substr and index
S = ''
N = 0
for I in 1 .. 200000 do
  S = S // 'abc'
  if length(S) > 60 then
    S = substr(S, 31)
  end
  N = N + index(S, 'ca')
end
print N, S
