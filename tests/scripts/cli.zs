print 'cli.zs ran'
