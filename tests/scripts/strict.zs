-- strict on ends the script at the next runtime error; strict off lets it go on.
print 1 / 0
strict on
strict off
print 2 / 0
strict on
print 'before'
print 3 / 0
print 'never'
