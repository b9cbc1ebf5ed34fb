-- Questions about the example plant's model, answered through the shell's context.

-- What a name is, and which variables it stands for.
print typeof(FEED.T), typeof(FEEDSPEC), typeof(TI101), typeof(S1), typeof(FEEDTEMP)
print 'TRAY.T stands for', variables(TRAY.T)
print 'Feed variables:', query_variables('FEED.*')

-- Which specification groups, measurements and connections go with some variables.
print 'Asked with:', names_query(FEED.T, glob('E101.*'))
print 'Specification groups:', specgroups_by_var(FEED.T, glob('E101.*'))
print 'Measurements of the feed:', measurements_by_var('FEED.*')
print 'Connections of the heater:', connections_by_var('E101.*')
print 'Aliases:', aliases_by_var(FEED.T, V101.P)

-- What is switched on and off.
print 'Active connections:', active_conn(), 'inactive:', inactive_conn()
print 'Active measurements:', active_meas(), 'inactive:', inactive_meas()
print 'Active specification groups:', active_specgroups(), 'inactive:', inactive_specgroups()

-- A what-if on the model: warmer trays at the top of the column.
TRAY.T[9..10] = 95 {C}
N = 1
while N <= list_num(TRAY.T) do
  if elem(TRAY.T, N) > 90 {C} then print 'Tray', N, 'at', elem(TRAY.T, N) # F end
  N = N + 1
end
