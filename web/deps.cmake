# The libraries the game links, built here with emcc from Debian 12's own
# source packages (Debian's patches applied): SDL 1.2.15 on its dummy video
# driver, SDL_mixer 1.2 with WAV only, zlib, minizip, and libpng under our
# SDL_image stand-in. The sources are fetched once into deps/ and kept;
# CMake rebuilds a library only when its objects are missing or stale.
set(PP_DEPS ${CMAKE_BINARY_DIR}/deps)
set(PP_DEB_SOURCES libsdl1.2 sdl-mixer1.2 zlib minizip libpng1.6)

set(SDL_DIR ${PP_DEPS}/libsdl1.2)
set(MIXER_DIR ${PP_DEPS}/sdl-mixer1.2)
set(ZLIB_DIR ${PP_DEPS}/zlib)
set(MINIZIP_DIR ${PP_DEPS}/minizip)
set(PNG_DIR ${PP_DEPS}/libpng1.6)

# Our one patch on top of Debian's; a mixer source that carries another
# version of it is fetched afresh.
set(MIXER_PATCH ${CMAKE_CURRENT_LIST_DIR}/sdl/mixer-silence.patch)
file(SHA256 ${MIXER_PATCH} patch_hash)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MIXER_PATCH})
if(EXISTS ${MIXER_DIR}/.patched)
  file(READ ${MIXER_DIR}/.patched done)
  if(NOT done STREQUAL patch_hash)
    file(REMOVE_RECURSE ${MIXER_DIR})
  endif()
endif()

execute_process(COMMAND sh ${PP_ROOT}/scripts/fetch-source.sh ${PP_DEPS} ${PP_DEB_SOURCES}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Could not fetch the Debian sources of ${PP_DEB_SOURCES} (see above)")
endif()
if(NOT EXISTS ${MIXER_DIR}/.patched)
  execute_process(COMMAND patch -p1 -s -i ${MIXER_PATCH} WORKING_DIRECTORY ${MIXER_DIR}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Could not apply ${MIXER_PATCH}")
  endif()
  file(WRITE ${MIXER_DIR}/.patched ${patch_hash})
endif()

# Headers as an install would lay them out: SDL's own beside the mixer's,
# with our configuration in place of the one configure writes, and libpng's
# prebuilt configuration.
set(PP_DEPS_INC ${PP_DEPS}/include)
file(GLOB sdl_headers ${SDL_DIR}/include/*.h)
list(FILTER sdl_headers EXCLUDE REGEX "/SDL_config")
file(COPY ${sdl_headers} ${MIXER_DIR}/SDL_mixer.h ${CMAKE_CURRENT_LIST_DIR}/sdl/SDL_config.h
     DESTINATION ${PP_DEPS_INC}/SDL)
configure_file(${PNG_DIR}/scripts/pnglibconf.h.prebuilt ${PP_DEPS_INC}/png/pnglibconf.h COPYONLY)

# Other people's code: built as its authors wrote it, without our warnings.
function(pp_dep name dir)
  list(TRANSFORM ARGN PREPEND ${dir}/)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE -w)
endfunction()

pp_dep(ppzlib ${ZLIB_DIR} adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c
       gzwrite.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c)
target_include_directories(ppzlib SYSTEM PUBLIC ${ZLIB_DIR})
target_compile_definitions(ppzlib PRIVATE HAVE_UNISTD_H)

pp_dep(ppminizip ${MINIZIP_DIR} ioapi.c unzip.c)
target_include_directories(ppminizip SYSTEM PUBLIC ${MINIZIP_DIR})
target_compile_definitions(ppminizip PRIVATE USE_FILE32API)
target_link_libraries(ppminizip PUBLIC ppzlib)

pp_dep(pppng ${PNG_DIR} png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c
       pngrtran.c pngrutil.c pngset.c pngtrans.c)
target_include_directories(pppng SYSTEM PUBLIC ${PNG_DIR} ${PP_DEPS_INC}/png)
target_link_libraries(pppng PUBLIC ppzlib)

# SDL: the core, events, files, SDL's software surfaces and blits, the dummy
# video and joystick drivers, SDL's sample conversion and mixing for the
# mixer, and the browser's clock from sdl/.
pp_dep(ppsdl ${SDL_DIR}/src
  SDL.c SDL_error.c SDL_fatal.c
  audio/SDL_audiocvt.c audio/SDL_mixer.c audio/SDL_wave.c
  cpuinfo/SDL_cpuinfo.c
  events/SDL_active.c events/SDL_events.c events/SDL_expose.c events/SDL_keyboard.c
  events/SDL_mouse.c events/SDL_quit.c events/SDL_resize.c
  file/SDL_rwops.c
  joystick/SDL_joystick.c joystick/dummy/SDL_sysjoystick.c
  stdlib/SDL_getenv.c stdlib/SDL_iconv.c stdlib/SDL_malloc.c stdlib/SDL_qsort.c
  stdlib/SDL_stdlib.c stdlib/SDL_string.c
  thread/SDL_thread.c thread/generic/SDL_syscond.c thread/generic/SDL_sysmutex.c
  thread/generic/SDL_syssem.c thread/generic/SDL_systhread.c
  timer/SDL_timer.c
  video/SDL_RLEaccel.c video/SDL_blit.c video/SDL_blit_0.c video/SDL_blit_1.c
  video/SDL_blit_A.c video/SDL_blit_N.c video/SDL_bmp.c video/SDL_cursor.c
  video/SDL_gamma.c video/SDL_pixels.c video/SDL_stretch.c video/SDL_surface.c
  video/SDL_video.c video/SDL_yuv.c video/SDL_yuv_sw.c
  video/dummy/SDL_nullevents.c video/dummy/SDL_nullmouse.c video/dummy/SDL_nullvideo.c)
target_sources(ppsdl PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sdl/SDL_systimer.c
                             ${CMAKE_CURRENT_LIST_DIR}/sdl/SDL_webaudio.c)
# Not a system folder: emscripten puts its own SDL emulation's headers among
# those, and ours must come first.
target_include_directories(ppsdl PUBLIC ${PP_DEPS_INC}/SDL)
target_include_directories(ppsdl PRIVATE ${SDL_DIR}/src ${SDL_DIR}/src/audio ${SDL_DIR}/src/events
                                         ${SDL_DIR}/src/timer ${SDL_DIR}/src/video)

# SDL_mixer with its WAV, AIFF and VOC loaders and WAV music; the other
# decoders are not built.
pp_dep(ppmixer ${MIXER_DIR} mixer.c music.c effects_internal.c effect_position.c
       effect_stereoreverse.c load_aiff.c load_voc.c wavestream.c)
target_compile_definitions(ppmixer PRIVATE WAV_MUSIC)
target_link_libraries(ppmixer PUBLIC ppsdl)

# SDL_image's loaders that the game calls.
add_library(ppimage STATIC ${CMAKE_CURRENT_LIST_DIR}/image/IMG_web.c)
target_include_directories(ppimage PUBLIC ${CMAKE_CURRENT_LIST_DIR}/image)
target_link_libraries(ppimage PUBLIC ppsdl pppng)
