-- Questions about names go to the shell's model through the library.
print defined(FEED.T), defined(FEEDSPEC), defined(FEEDTEMP), defined(NO.SUCH), defined('FEED.T')
X = 1; print defined(X), typeof(X)
print variables(FEED.T), variables(FEEDTEMP), variables(TRAY.T[2..4]), variables(NO.SUCH)
print variables(TRAY.T)
print variables('FEED.T'), variables(1)
print query_variables('FEED.*'), query_variables('TRAY.T[[]1*'), query_variables('ZZ*')
print query_variables(FEED.T), query_variables(glob('FEED.*')), query_variables(1 == 1)

-- The by-variable queries ask with a "name=A or name=B" text built from their arguments.
print names_query(FEED.T), names_query(FEED.T, glob('PROD?'), 7), names_query([]), names_query()
print specgroups_by_var(FEED.T), specgroups_by_var(V101.P, E101.TOUT), specgroups_by_var([])
print measurements_by_var(FEED.T, FEED.F), measurements_by_var('TRAY.*'), measurements_by_var(NONE)
print connections_by_var('E101.*'), connections_by_var(VAP.F), connections_by_var([[]])
print aliases_by_var(FEED.T, V101.P), aliases_by_var('FEED.F'), aliases_by_var([FEED.T, 1 .. 2])

-- The active and inactive lists ignore any argument.
print active_conn(), inactive_conn(), active_specgroups(), inactive_specgroups()
print active_meas(), inactive_meas(1, 2)
