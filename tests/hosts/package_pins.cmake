# The CMake package takes both libraries and the headers of one version only: the build's
# install is found as it is, and refused, with what is of another version, when a prefix
# mixes in a library or headers of another.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=X.Y.Z -DOTHER=X.Y'.Z -P package_pins.cmake
foreach(var BUILD_DIR WORK_DIR VERSION OTHER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package_pins.cmake: ${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/installed
                        --component Unspecified
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the install failed:\n${said}")
endif()
# A host's project that only finds the package and says what it was told.
file(WRITE ${WORK_DIR}/host/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(pins_host LANGUAGES NONE)
find_package(zinvalue CONFIG QUIET)
if(zinvalue_FOUND)
  file(WRITE ${CMAKE_BINARY_DIR}/answer "found ${zinvalue_VERSION}")
else()
  file(WRITE ${CMAKE_BINARY_DIR}/answer "refused: ${zinvalue_NOT_FOUND_MESSAGE}")
endif()
]=])

set(refusal_tail "; install the libraries and headers of one version together")
# Each case: a name, what it changes in a fresh copy of the install, and the answer.
set(cases as_installed other_services_config other_value_config other_headers)
set(answer_as_installed "found ${VERSION}")
set(answer_other_services_config
    "refused: zinvalue ${VERSION}: not of this version: lib/libzinservices.so.${OTHER} (OTHER)${refusal_tail}")
set(answer_other_value_config
    "refused: zinvalue ${VERSION}: not of this version: lib/libzinvalue.so.${OTHER} (OTHER)${refusal_tail}")
set(answer_other_headers "refused: zinvalue ${VERSION}: not of this version: include/zinvalue/version.h${refusal_tail}")

foreach(case IN LISTS cases)
  set(prefix ${WORK_DIR}/${case}/prefix)
  file(MAKE_DIRECTORY ${WORK_DIR}/${case})
  file(COPY ${WORK_DIR}/installed/ DESTINATION ${prefix})
  # Another build's configuration beside this one's, as an install of another version in
  # another build type leaves it.
  if(case MATCHES "^other_(services|value)_config$")
    if(CMAKE_MATCH_1 STREQUAL "services")
      set(lib zinservices)
    else()
      set(lib zinvalue)
    endif()
    file(WRITE ${prefix}/lib/cmake/zinvalue/zinvalueTargets-other.cmake
         "set_property(TARGET zinvalue::${lib} APPEND PROPERTY IMPORTED_CONFIGURATIONS OTHER)\n"
         "set_target_properties(zinvalue::${lib} PROPERTIES IMPORTED_LOCATION_OTHER \"\${_IMPORT_PREFIX}/lib/lib${lib}.so.${OTHER}\")\n")
  elseif(case STREQUAL "other_headers")
    file(READ ${prefix}/include/zinvalue/version.h header)
    string(REPLACE "#define ZINVALUE_VERSION \"${VERSION}\"" "#define ZINVALUE_VERSION \"${OTHER}\"" other "${header}")
    if(other STREQUAL header)
      message(FATAL_ERROR "no ZINVALUE_VERSION line in the installed version.h")
    endif()
    file(WRITE ${prefix}/include/zinvalue/version.h "${other}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/host -B ${WORK_DIR}/${case}/build
                          -DCMAKE_PREFIX_PATH=${prefix}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${case}: the host's configure failed:\n${said}")
  endif()
  file(READ ${WORK_DIR}/${case}/build/answer answer)
  if(NOT answer STREQUAL answer_${case})
    message(FATAL_ERROR "${case}: the package answered\n  ${answer}\nnot\n  ${answer_${case}}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
