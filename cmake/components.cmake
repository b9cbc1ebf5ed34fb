# Every source belongs to one component: a static archive that the tests link, so that a
# test reaches the internals of what it checks and builds only what that needs. The shared
# libraries are built from the same sources (see the top-level list file).
#
# zv_component(NAME GROUP SERVICE|VALUE SOURCES ... [DEPS ...])
# A source or a dependency that is missing stops the configure: a library built without it
# would only fail later, at link time or in a host.
function(zv_component name)
  cmake_parse_arguments(C "" "GROUP" "SOURCES;DEPS" ${ARGN})
  set(present)
  foreach(src IN LISTS C_SOURCES)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${src})
      message(FATAL_ERROR "component ${name}: source ${src} is missing")
    endif()
    list(APPEND present ${PROJECT_SOURCE_DIR}/${src})
    set_property(GLOBAL PROPERTY ZV_COMPONENT_OF_${src} zvc_${name})
  endforeach()
  if(NOT present)
    message(FATAL_ERROR "component ${name} lists no source")
  endif()
  add_library(zvc_${name} STATIC ${present})
  # The private headers' folders stay with the component: what links it (a test, a fuzz target,
  # a tool) sees only the public headers unless it asks for more.
  target_include_directories(zvc_${name} PUBLIC ${ZV_PUBLIC_INCLUDE} PRIVATE ${ZV_PRIVATE_INCLUDE_${C_GROUP}})
  foreach(dep IN LISTS C_DEPS)
    if(NOT TARGET zvc_${dep})
      message(FATAL_ERROR "component ${name}: it needs ${dep}, which is not defined before it")
    endif()
    target_link_libraries(zvc_${name} PUBLIC zvc_${dep})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ZV_${C_GROUP}_SOURCES ${present})
  set_property(GLOBAL APPEND PROPERTY ZV_COMPONENTS zvc_${name})
endfunction()

# A source file that appears later must reconfigure the build: the glob only watches.
file(GLOB zv_watched_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/services/*.cpp
     ${PROJECT_SOURCE_DIR}/zinvalue/*.cpp)

# Services, in dependency order.
# The services' version goes with the list service: the node layout the value library reads
# in place is the list's, and every value component depends on it.
zv_component(chain    GROUP SERVICE SOURCES services/chain.cpp services/version.cpp)
zv_component(zinpipe  GROUP SERVICE SOURCES services/zinpipe.cpp DEPS chain)
zv_component(sxedit   GROUP SERVICE SOURCES services/sxedit.cpp DEPS zinpipe)
zv_component(bucket   GROUP SERVICE SOURCES services/bucket.cpp)
zv_component(namefold GROUP SERVICE SOURCES services/namefold.cpp)
zv_component(pattern  GROUP SERVICE SOURCES services/pattern.cpp)
zv_component(zinuom   GROUP SERVICE SOURCES services/zinuom.cpp services/zinuom_table.cpp
                      DEPS zinpipe)  # the refusal of a compound past the last the process holds
zv_component(quant    GROUP SERVICE SOURCES services/quant.cpp DEPS zinuom)

# The value library.
zv_component(core     GROUP VALUE SOURCES zinvalue/diag.cpp zinvalue/record.cpp zinvalue/enum.cpp
                      zinvalue/version.cpp
                      DEPS chain zinpipe)
zv_component(coerce   GROUP VALUE SOURCES zinvalue/coerce.cpp zinvalue/print.cpp
                      DEPS core pattern zinuom quant sxedit)
# Number text read in one pass; the expressions it answers for stay beside it as the reference.
zv_component(numtext  GROUP VALUE SOURCES zinvalue/numtext.cpp DEPS pattern)
target_link_libraries(zvc_coerce PUBLIC zvc_numtext)
zv_component(ops      GROUP VALUE SOURCES zinvalue/arithmetic.cpp zinvalue/logic.cpp zinvalue/uomops.cpp
                      DEPS coerce)
zv_component(queries  GROUP VALUE SOURCES zinvalue/queries.cpp DEPS coerce)
zv_component(files    GROUP VALUE SOURCES zinvalue/files.cpp DEPS coerce namefold)
zv_component(builtins GROUP VALUE SOURCES zinvalue/strings.cpp zinvalue/lists.cpp
                      DEPS coerce)
zv_component(expand   GROUP VALUE SOURCES zinvalue/expand.cpp
                      DEPS builtins)
zv_component(params   GROUP VALUE SOURCES zinvalue/params.cpp
                      DEPS core bucket sxedit zinuom)
