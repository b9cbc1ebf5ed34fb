-- Variables of the built-in example model: values with units, indexed entries, aliases.
print FEED.T, FEED.P, FEED.F, V101.LEVEL, FEEDTEMP, DRUMP # PSI
print TRAY.T[1], TRAY.T[10], TRAY.T[11], TRAY.T[2..4]
print typeof(FEED.T), typeof(TRAY.T), typeof(FEEDTEMP), typeof(FEEDSPEC), typeof(TI101)
print typeof(S1), typeof(NO.SUCH), typeof(FEED)

-- An identifier is resolved when an operator needs its value.
-- # binds tighter than *, so the duty needs its brackets; the second one fails for that.
print FEED.T + 10, FEED.T # F, (FEED.F * FEED.CP * (E101.TOUT - FEED.T)) # KW
print FEED.F * FEED.CP * (E101.TOUT - FEED.T) # KW
print NO.SUCH, NO.SUCH + 1, [FEED.T, NO.SUCH]

-- Setting a variable of the model changes its value: a what-if needs no other syntax.
FEED.T = 40 {C}
print FEED.T, FEEDTEMP, (FEED.F * FEED.CP * (E101.TOUT - FEED.T)) # KW
FEEDTEMP = 45 {C}
print FEED.T
TRAY.T = 70 {C}
print TRAY.T[1], TRAY.T[10]
TRAY.T[5] = 72 {C}
print TRAY.T[4..6]
