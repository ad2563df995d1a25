# The register backend. Built for the console itself (PP_CONSOLE) it maps
# the hardware through "/dev/mem". Anywhere else it drives the blitter model
# (src/platform/model) instead, and the software backend's table comes along
# beside it, without SoftDefault.cpp (the game's backend stays the
# registers), so that the tests can play the same frames on both backends in
# one program and compare them. Tests see PP_REGS_MODEL.
option(PP_CONSOLE "build the register backend for the console's hardware" OFF)
if(PP_CONSOLE)
  add_compile_definitions(PP_CONSOLE)
  return()
endif()

file(GLOB PP_MODEL_SRC CONFIGURE_DEPENDS src/platform/model/*.cpp)
file(GLOB PP_SOFT_SRC CONFIGURE_DEPENDS src/platform/soft/*.cpp)
list(REMOVE_ITEM PP_SOFT_SRC ${PROJECT_SOURCE_DIR}/src/platform/soft/SoftDefault.cpp)
list(APPEND PP_BACKEND_SRC ${PP_MODEL_SRC} ${PP_SOFT_SRC})
add_compile_definitions(PP_REGS_MODEL)
