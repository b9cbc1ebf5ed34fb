# The reference check must fail on a copy that differs from the table, and say where: a copy
# of docs/units.md with one factor changed is checked, and the check's answer examined.
file(READ ${REFERENCE} text)
string(REPLACE "| 9 | PSI | 6894.75729316836 |" "| 9 | PSI | 6894.757 |" stale "${text}")
if(stale STREQUAL text)
  message(FATAL_ERROR "the PSI row was not found in ${REFERENCE}")
endif()
file(WRITE ${WORK_DIR}/units.md "${stale}")
execute_process(COMMAND ${UNITDOC} --check ${WORK_DIR}/units.md RESULT_VARIABLE status
                ERROR_VARIABLE said)
if(status EQUAL 0)
  message(FATAL_ERROR "a stale reference passed the check")
endif()
if(NOT said MATCHES "units.md differs from the unit table at line [0-9]+:\n  in the tree: \\| 9 \\| PSI \\| 6894.757 \\|")
  message(FATAL_ERROR "the check did not say where the copy differs:\n${said}")
endif()
