# The output the README shows for its first command is what the heater example prints.
#   cmake -DREADME=... -DEXPECTED=tests/scripts/examples/heater.out -P readme_example.cmake
file(READ ${README} readme)
string(FIND "${readme}" "which prints\n\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README: no output after its first command")
endif()
string(SUBSTRING "${readme}" ${start} -1 rest)
string(REGEX MATCH "which prints\n\n((    [^\n]*\n)+)" block "${rest}")
string(REGEX REPLACE "(^|\n)    " "\\1" shown "${CMAKE_MATCH_1}")
file(READ ${EXPECTED} expected)
if(NOT shown STREQUAL expected)
  message(FATAL_ERROR "README shows\n${shown}\nbut examples/heater.zs prints\n${expected}")
endif()
