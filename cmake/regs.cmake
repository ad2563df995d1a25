# The register backend. Built for the console itself (PP_CONSOLE) it maps
# the hardware through "/dev/mem". Anywhere else it drives the blitter model
# (src/platform/model) instead, and the software backend comes along under
# other names, so that the tests can play the same frames on both backends
# in one program and compare them; its entry points and its loop switch are
# renamed, so nothing mistakes this build for a software one. Tests see
# PP_REGS_MODEL.
option(PP_CONSOLE "build the register backend for the console's hardware" OFF)
if(PP_CONSOLE)
  add_compile_definitions(PP_CONSOLE)
  return()
endif()

file(GLOB PP_MODEL_SRC CONFIGURE_DEPENDS src/platform/model/*.cpp)
file(GLOB PP_SOFT_SRC CONFIGURE_DEPENDS src/platform/soft/*.cpp)
set(PP_SOFT_RENAME
    InitGP2xSurface=SoftInitGP2xSurface DestroyGP2xSurface=SoftDestroyGP2xSurface
    BackendFill=SoftBackendFill BackendCopy=SoftBackendCopy BackendFlip=SoftBackendFlip
    BackendWait=SoftBackendWait BackendFlush=SoftBackendFlush
    SoftBlitUse=RefBlitUse SoftBlitPath=RefBlitPath SoftBlitBest=RefBlitBest
    SoftBlitName=RefBlitName)
set_property(SOURCE ${PP_SOFT_SRC} APPEND PROPERTY COMPILE_DEFINITIONS ${PP_SOFT_RENAME})
list(APPEND PP_BACKEND_SRC ${PP_MODEL_SRC} ${PP_SOFT_SRC})
add_compile_definitions(PP_REGS_MODEL)
