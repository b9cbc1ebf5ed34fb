-- Printed lines and the library's messages, in the order the script causes them.
print 'before'
print 1 {KG} # FOO
print 'between'
print substr('x')
print 'after'
