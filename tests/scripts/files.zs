-- Files open as pipes; write prints values to them as print does to standard output.
F = openfile('out.txt')
print F, typeof(F), devinfo(F)
write F, 'first line', 2.5 {KG}, [1, 'two']
G = openfile(['log.txt', WRITE])
T = opentee(F, G)
print devinfo(T)
write T, 'to both'
print closeall()
write F, 'after the close: nothing is written'

-- Modes, binary pipes and identifiers that name a file in any case.
A = openfile(['out.txt', APPEND]); write A, 'appended'
B = openbinary('data.bin'); write B, 'binary', 1
print devinfo(B), devinfo(openfile(['data.bin', BINARY_APPEND]))
NAMED = openfile(NOTES.TXT); write NAMED, 'named by an identifier'
R = openfile(['out.txt', READ]); print devinfo(R)
print closeall(), closeall()

-- Failures: a message for what cannot be opened, nothing for a wrong form.
print openfile('no/such/dir/x.txt')
print openfile(['no/such/dir/x.txt', WRITE]), openbinary(['no/such/dir/x.bin', WRITE])
print openfile(['missing.txt', READ]), openfile([MISSING.TXT, READ])
print openbinary('no/such/dir/x.bin'), openbinary(['data.bin', BINARY_READ])
print openfile(['x.txt', Write]), openfile(['x.txt']), openfile(1), openbinary(1)
print opentee(F, 'x'), opentee(), devinfo(opentee([])), devinfo('x'), devinfo(1)
write 'not a pipe', 1
