-- Bad input stops with a syntax error naming the place; the shell never crashes. The
-- other inputs are generated (bad_input.generate) or kept in data/.
print 'the last line has no end'
if 1 then
  print 'inside'
