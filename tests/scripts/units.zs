-- What a unit is, by name; a search through the names; refused names.
units PSI
units psig
units THERM
units C
units DELTAF
units 'LBMOL/MIN'
units 'KG/M2'
units TON
units MBTU
units search THERM
units search 'MMSCF'
units search cfm
units search NO_SUCH_TEXT
units NO_SUCH
units FRACTION
-- Compounds as an engineer types them, and a product of no named ptype.
print 10 {LBMOL/MIN} # KMOL/H, 3 {KG/M2}, 1 {KG} / 1 {M2}, 2 {KG/CM2} # BAR, 1 {MMBTU/D} # KW
print 5 {KG/M2} # LB/FT2, 5 {KG/M2} # M/S3
-- A temperature difference reads back as one; an absolute scale's name is no difference.
print 30 {C} - 20 {C}, 20 {C} + 5 {DELTAK}, 10 {DELTAC} + 10 {C}, (30 {C} - 20 {C}) # DELTAF
print (30 {C} - 20 {C}) # F
-- Fractional powers of typed numbers.
print (8 {M3})^(1/3), (4 {M2})^0.5, (8 {M3})^0.5
-- A compound written bare after units is one name.
units KG/H
units W/M2-K
