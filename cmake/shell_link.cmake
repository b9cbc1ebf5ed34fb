# How zinsh is linked. A shell is started for every script, and most of its start-up went to
# the dynamic loader: binding the C++ runtime's symbols (about 1 800 of the 2 400 lookups),
# readline's and the terminal library's, and the two value libraries'. Linked with the
# library's own code (its component archives), the C++ runtime and, where their archives are
# on the machine, readline and the terminal library, it loads nothing but the C library and
# the maths library: about 100 lookups instead of 2 400. What it runs is the same code as the
# shared libraries', and with one copy in the process there is still one history pipe and
# one ambient pressure. The benchmark in bench/ keeps linking the shared libraries.
#
# Sanitizer builds keep the shared link: their runtimes expect the C++ runtime as a shared
# library, and a static one hides its allocations from them.
option(ZV_SHELL_STATIC "Link zinsh with the library's code and the C++ runtime statically" ON)
if(NOT TARGET zinsh OR NOT ZV_SHELL_STATIC OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  return()
endif()

get_property(zv_shell_components GLOBAL PROPERTY ZV_COMPONENTS)
get_target_property(zv_shell_links zinsh LINK_LIBRARIES)
find_library(ZINSH_READLINE_STATIC NAMES libreadline.a)
find_library(ZINSH_TINFO_STATIC NAMES libtinfo.a)
if(ZINSH_READLINE_STATIC AND ZINSH_TINFO_STATIC)
  list(REMOVE_ITEM zv_shell_links ${ZINSH_READLINE_LIB})
  set(zv_shell_readline ${ZINSH_READLINE_STATIC} ${ZINSH_TINFO_STATIC})
endif()
# The archives, as one group that the linker searches until nothing more is found in it, come
# before the shared libraries that zinsh_core brings, so every symbol is taken from them, and
# --as-needed then drops the shared libraries from what is loaded.
set(zv_shell_archives)
foreach(component IN LISTS zv_shell_components)
  list(APPEND zv_shell_archives $<TARGET_FILE:${component}>)
endforeach()
set_property(TARGET zinsh PROPERTY LINK_LIBRARIES ${zv_shell_links} -Wl,--start-group ${zv_shell_archives}
                                                  -Wl,--end-group ${zv_shell_readline})
add_dependencies(zinsh ${zv_shell_components})
target_link_options(zinsh PRIVATE -static-libstdc++ -static-libgcc LINKER:--as-needed LINKER:--gc-sections)
# A symbol left to a value library would give the process two copies of its state: refuse
# such a link rather than ship it.
add_custom_target(zinsh_static_check ALL
  COMMAND ${CMAKE_COMMAND} -DZINSH=$<TARGET_FILE:zinsh> -P ${PROJECT_SOURCE_DIR}/cmake/check_shell_link.cmake
  DEPENDS zinsh VERBATIM)
