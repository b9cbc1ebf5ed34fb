-- The string built-ins, each one call of the library.
S = 'hello'
print length(S), length(''), length(12.5 {KG}), length([1]), length(NOTHING)
print toupper('Mixed 1'), tolower('Mixed 1'), toupper(S), tolower([1])
print substr(S, 2), substr(S, -3, 2), substr(S, 9), substr(S, -9, 2), substr(S, 2, 0)
print index('abcabc', 'bc'), index('abcabc', 'bc', 3), index('abcabc', 'bc', 6), index('abc', 'x')
print index('abc', '', 3), index('abc', '', 4), index('', ''), index('abc', 'a', 0)
print insertstr('abc', 'X', 1), insertstr('abc', 'X', 3), insertstr('abc', 'X', 99)
print insertstr('abc', 'X', -1), insertstr('abc', 'X', -9), insertstr('abc', '', 2)
print removestr(S, 2, 3), removestr(S, -2, 5), removestr(S, 9, 1), removestr(S, 1, 99)
print substr(S, '2'), substr(S, 2.0), substr(1234, 2, 2)

-- Each refused argument is reported by the library, and the result is undefined.
print substr(S)
print substr(S, 0)
print substr(S, 2, -1)
print substr([1], 1)
print index(S)
print index([1], 'x')
print index(S, [1])
print index(S, 'l', -1)
print insertstr(S, 'x')
print insertstr([1], 'x', 1)
print insertstr(S, [1], 1)
print insertstr(S, 'x', 0)
print removestr(S, 1)
print removestr([1], 1, 1)
print removestr(S, 0, 1)
print removestr(S, 1, 'x')

-- Identifiers and strings into each other; & references expanded by the library.
N = 3
print id2string(string2id('feed.t')), typeof(string2id('feed.t')), id2string(string2id('tray&n'))
print string2id('a b'), string2id('&<'), string2id([1]), string2id('feed.t')
print id2string(FEED.T), typeof(id2string(FEED.T)), id2string('FEED.T'), id2string(1)
