-- A script with a syntax error runs nothing: the print on line 2 never happens.
print 'first'
X = (1 +
  2
print X
