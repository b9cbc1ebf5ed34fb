-- The string built-ins read a parameter's text where it stands: the same results and
-- reports as an argument that is evaluated, and no argument is changed by the call.
S = 'hello'
P = 2
L = 3
T = 'l'
print substr(S, P), substr(S, P, L), substr(S, -P), index(S, T), index(S, T, P)
print insertstr(S, T, P), removestr(S, P, L), length(S), S, P, L, T
print substr(S, P + 0), substr(S // '', P), index(S, toupper(T)), length(S // S)
-- An argument that runs something is evaluated first, in order: the parameter's text is
-- the one it held when its turn came.
function GROW(N)
  S = S // '!'
  return N
end
print substr(S, GROW(1)), S
print index(S, '!', GROW(1)), S
-- The result may be assigned to the parameter it was read from.
S = substr(S, 2)
print S
S = insertstr(S, S, 1)
print S
N = length(S)
N = N + index(S, 'o') + length(S)
print N
-- Refused arguments through parameters: the same reports as for literals.
Z = 0
M = -1
E = [1]
print substr(S, Z)
print substr(S, 1, M)
print index(S, T, M)
print insertstr(S, T, Z)
print removestr(S, 1, T)
print substr(E, 1), S
