# Runs one script through the real zinsh binary and compares what it writes.
#
#   cmake -DZINSH=... -DSCRIPT=dir/NAME.zs -DEXPECTED=dir/NAME -DWORK_DIR=... [-DWRAPPER=...]
#         -P run_script.cmake
#
# Beside EXPECTED: NAME.out and NAME.err (standard output and standard error, byte for byte;
# a missing file means nothing is written), NAME.args (command lines, one a line, each run in
# turn with what they write joined; else the script's own name), NAME.status (the exit
# statuses of those runs, separated by blanks; else 0), NAME.stdin (standard input) and
# NAME.generate (a CMake script that writes input files into WORK_DIR first); each
# NAME.file.F holds what the script must leave in the file F; with NAME.merged, standard
# error is taken into standard output in the order written (NAME.out holds both); with
# NAME.filter, the text it matches in standard output is not compared (see below). The
# script runs in an empty WORK_DIR with the files of data/ beside it, so messages name it
# by its own name and the files it writes stay there. A WRAPPER (valgrind) reports its own
# errors with exit status 99 into WORK_DIR/wrapper.log.
foreach(var ZINSH SCRIPT EXPECTED WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_script.cmake: ${var} is not set")
  endif()
endforeach()

get_filename_component(script_name ${SCRIPT} NAME)
get_filename_component(script_dir ${SCRIPT} DIRECTORY)
get_filename_component(models_dir ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${SCRIPT} DESTINATION ${WORK_DIR})
file(GLOB models ${models_dir}/data/*)
if(models)
  file(COPY ${models} DESTINATION ${WORK_DIR})
endif()

if(EXISTS ${EXPECTED}.generate)
  include(${EXPECTED}.generate)
endif()

# Command lines are taken one by one from the text: as a CMake list, a '[' in a script would
# keep the lines from splitting.
set(args_text "${script_name}\n")
if(EXISTS ${EXPECTED}.args)
  file(READ ${EXPECTED}.args args_text)
endif()
set(input_option)
if(EXISTS ${EXPECTED}.stdin)
  set(input_option INPUT_FILE ${EXPECTED}.stdin)
else()
  set(input_option INPUT_FILE /dev/null)
endif()
set(wrapper)
if(DEFINED WRAPPER AND NOT WRAPPER STREQUAL "")
  separate_arguments(wrapper UNIX_COMMAND "${WRAPPER} --log-file=${WORK_DIR}/wrapper.log")
endif()

set(out)
set(err)
set(statuses)
set(runs 0)
while(NOT args_text STREQUAL "")
  string(FIND "${args_text}" "\n" nl)
  if(nl EQUAL -1)
    set(line "${args_text}")
    set(args_text "")
  else()
    string(SUBSTRING "${args_text}" 0 ${nl} line)
    math(EXPR rest "${nl} + 1")
    string(SUBSTRING "${args_text}" ${rest} -1 args_text)
  endif()
  if(line STREQUAL "")
    continue()
  endif()
  math(EXPR runs "${runs} + 1")
  separate_arguments(args UNIX_COMMAND "${line}")
  set(run_err)
  set(err_variable run_err)
  if(EXISTS ${EXPECTED}.merged)
    set(err_variable run_out)
  endif()
  execute_process(COMMAND ${wrapper} ${ZINSH} ${args}
                  WORKING_DIRECTORY ${WORK_DIR}
                  ${input_option}
                  OUTPUT_VARIABLE run_out ERROR_VARIABLE ${err_variable} RESULT_VARIABLE status)
  if(wrapper AND status EQUAL 99)
    file(READ ${WORK_DIR}/wrapper.log log)
    message(FATAL_ERROR "${script_name} (${line}): memory errors or leaks:\n${log}")
  endif()
  string(APPEND out "${run_out}")
  string(APPEND err "${run_err}")
  list(APPEND statuses ${status})
endwhile()
list(JOIN statuses " " status)

string(REPEAT "0 " ${runs} expected_status)
string(STRIP "${expected_status}" expected_status)
if(EXISTS ${EXPECTED}.status)
  file(READ ${EXPECTED}.status expected_status)
  string(STRIP "${expected_status}" expected_status)
endif()

# NAME.filter: a regular expression whose matches in standard output stand for text that
# changes from run to run (the date), replaced by <filtered> before the comparison.
if(EXISTS ${EXPECTED}.filter)
  file(READ ${EXPECTED}.filter filter)
  string(STRIP "${filter}" filter)
  string(REGEX REPLACE "${filter}" "<filtered>" out "${out}")
endif()

set(failures)
foreach(stream out err)
  set(expected_text)
  if(EXISTS ${EXPECTED}.${stream})
    file(READ ${EXPECTED}.${stream} expected_text)
  endif()
  if(NOT "${${stream}}" STREQUAL "${expected_text}")
    file(WRITE ${WORK_DIR}/actual.${stream} "${${stream}}")
    file(WRITE ${WORK_DIR}/expected.${stream} "${expected_text}")
    execute_process(COMMAND diff -u expected.${stream} actual.${stream}
                    WORKING_DIRECTORY ${WORK_DIR} OUTPUT_VARIABLE difference)
    string(APPEND failures "standard ${stream} differs:\n${difference}\n")
  endif()
endforeach()
file(GLOB expected_files ${EXPECTED}.file.*)
foreach(expected_file IN LISTS expected_files)
  get_filename_component(expected_name ${EXPECTED} NAME)
  get_filename_component(file_name ${expected_file} NAME)
  string(LENGTH "${expected_name}.file." prefix_length)
  string(SUBSTRING "${file_name}" ${prefix_length} -1 written)
  if(NOT EXISTS ${WORK_DIR}/${written})
    string(APPEND failures "the script wrote no file ${written}\n")
    continue()
  endif()
  execute_process(COMMAND diff -u ${expected_file} ${WORK_DIR}/${written}
                  OUTPUT_VARIABLE difference RESULT_VARIABLE differs)
  if(differs)
    string(APPEND failures "file ${written} differs:\n${difference}\n")
  endif()
endforeach()
if(NOT status STREQUAL expected_status)
  string(APPEND failures "exit status ${status}, expected ${expected_status}\n")
endif()
if(failures)
  message(FATAL_ERROR "${script_name}:\n${failures}")
endif()
