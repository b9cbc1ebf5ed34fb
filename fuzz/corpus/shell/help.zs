help
units
units TEMPERATURE
units MASS_FLOW
units INTEGER
units temperature
units NO_SUCH
