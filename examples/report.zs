-- Writing a file: a short heater report to heater_report.txt, and the same lines to the
-- terminal's standard output through a tee.
REPORT = openfile(['heater_report.txt', WRITE])
print 'Writing to', devinfo(REPORT)
DUTY = FEED.F * FEED.CP * (E101.TOUT - FEED.T) # KW
write REPORT, 'E101 heater report'
write REPORT, 'feed', FEED.F, 'from', FEED.T, 'to', E101.TOUT
write REPORT, 'duty', DUTY
-- Every later line goes to the file and a copy of it to a second file at once.
COPY = openfile('heater_copy.txt')
BOTH = opentee(REPORT, COPY)
write BOTH, 'steam', DUTY / 2114 {KJ/KG} # KG/H
print 'Closed', closeall(), 'files'
write BOTH, 'this line goes nowhere: the files are closed'
