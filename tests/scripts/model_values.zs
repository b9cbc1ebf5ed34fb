-- A model variable keeps its property type: a plain number is read in its display unit (a
-- what-if without a unit is right), anything else is refused and the value kept.
FEED.T = 10
print FEED.T, ptype(FEED.T)
FEED.T = 50 {F}
print FEED.T
FEED.T = 5 {KG}
FEED.T = 'hot'
FEED.T = [1, 2]
FEED.T = 30 {C} - 20 {C}
print FEED.T
FEED.P = 2
print FEED.P
TRAY.T = 85
print TRAY.T[1], TRAY.T[10]
FEEDTEMP = 30
print FEED.T
