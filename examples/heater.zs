-- Heat duty of the feed heater E101 of the example plant: the feed is heated from FEED.T to
-- E101.TOUT with condensing steam. Every number carries its unit; # shows it in another.

print 'Feed:', FEED.F, 'at', FEED.T, 'and', FEED.P # PSI

-- Duty Q = m * cp * (Tout - Tin); a temperature difference comes out of T - T.
RISE = E101.TOUT - FEED.T
DUTY = FEED.F * FEED.CP * RISE
print 'Temperature rise:', RISE, '=', RISE # DELTAF
print 'Duty:', DUTY # KW, '=', DUTY # BTU/H

-- Steam at 150 C condenses on the shell side: log-mean temperature difference.
TSTEAM = 150 {C}
HOT = TSTEAM - FEED.T
COLD = TSTEAM - E101.TOUT
LMTD = (HOT - COLD) / log(HOT / COLD)
print 'LMTD:', LMTD
print 'UA needed:', DUTY / LMTD # KW/K, 'installed:', E101.UA

-- Steam consumed, with 2114 kJ/kg of latent heat at that pressure.
LATENT = 2114 {KJ/KG}
print 'Steam:', DUTY / LATENT # KG/H

-- What if the feed came in colder? Setting the model variable is the whole what-if; a plain
-- number is read in the variable's own unit, C here.
FEED.T = 10
print 'At', FEED.T, 'the duty is', FEED.F * FEED.CP * (E101.TOUT - FEED.T) # KW
if FEED.F * FEED.CP * (E101.TOUT - FEED.T) > E101.UA * LMTD then
  print 'E101 is too small for that feed.'
else
  print 'E101 still copes.'
end
