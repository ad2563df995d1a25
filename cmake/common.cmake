# What every build of the project sets first (the game's, the ARM tests',
# the fuzzers', the browser page's): PP_ROOT, the project's root, from which
# the other builds find the game's sources; the language levels; a build
# type; wrapping 32-bit arithmetic; and the warnings the project's own code
# is built with.
get_filename_component(PP_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_C_STANDARD 99)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

# Simulation and script numbers wrap as 32-bit two's complement.
add_compile_options(-fwrapv)

set(PP_WARN -Wall -Wextra -Wno-unused-parameter)
