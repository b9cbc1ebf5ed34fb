-- Strings and lists: a tag list of the plant's instruments, taken apart and put together.
TAGS = ['TI101', 'FI101', 'TI201', 'PI301', 'TI401']
print list_num(TAGS), 'instruments:', TAGS

-- The temperature loops: tags whose first letters are TI, with their numbers.
N = 1
TEMPS = []
while N <= list_num(TAGS) do
  TAG = elem(TAGS, N)
  if substr(TAG, 1, 2) == 'TI' then TEMPS = TEMPS // [substr(TAG, 3)] end
  N = N + 1
end
print 'Temperature loops:', TEMPS, 'first', head(TEMPS), 'rest', tail(TEMPS)

-- Renaming: TI201 becomes TIC201, and its old entry is replaced in the list.
NEW = insertstr(elem(TAGS, 3), 'C', 3)
TAGS = repl_elem(TAGS, 3, NEW)
print 'After the rename:', TAGS

-- Texts: case, length, search and removal.
LINE1 = 'Feed heater E101, shell side'
print toupper(LINE1)
print tolower(LINE1), length(LINE1)
print 'E101 begins at', index(LINE1, 'E101'), 'and the last e at', index(LINE1, 'e')
print removestr(LINE1, index(LINE1, ','), 12)
print 'Duty:' // ' ' // string(FEED.F * FEED.CP * (E101.TOUT - FEED.T) # KW)
