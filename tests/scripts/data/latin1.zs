print 'café Â°C'
