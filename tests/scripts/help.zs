help
units
units TEMPERATURE
units MASS_FLOW
units INTEGER
units temperature
units NO_SUCH
-- One entry with an example: statement words, operators (by any of their spellings),
-- built-ins and the script's own functions.
help for
help break
help #
help ##
help <=
help and
help round
help ptype
function AREA(D)
  return pi() * D ^ 2 / 4
end
help AREA
help nosuch
