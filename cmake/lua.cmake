# The game's Lua: Debian's pristine 5.1.5 source, fetched at configure time
# into the build tree, patched for 32-bit integer numbers, core and auxiliary
# library only. The patch and the fetch script are found from this file's
# own folder, so any build of the project includes it as it is.
get_filename_component(LUA_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(LUA_TARBALL ${CMAKE_BINARY_DIR}/deps/lua5.1_5.1.5.orig.tar.gz)
set(LUA_PATCH ${LUA_ROOT}/lua/lua-int32.patch)
set(LUA_DIR ${CMAKE_BINARY_DIR}/deps/lua-5.1.5)

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/deps)
execute_process(COMMAND sh ${LUA_ROOT}/scripts/fetch-lua.sh ${LUA_TARBALL}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "Could not fetch the Lua 5.1.5 source (see above)")
endif()

# Re-extract and re-patch whenever the patch changes.
file(SHA256 ${LUA_PATCH} patch_hash)
if(NOT EXISTS ${LUA_DIR}/.patched OR NOT patch_hash STREQUAL "${PP_LUA_PATCH_HASH}")
  file(REMOVE_RECURSE ${LUA_DIR})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf ${LUA_TARBALL}
                  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/deps RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Could not unpack ${LUA_TARBALL}")
  endif()
  execute_process(COMMAND patch -p1 -s -i ${LUA_PATCH}
                  WORKING_DIRECTORY ${LUA_DIR} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Could not apply ${LUA_PATCH}")
  endif()
  file(WRITE ${LUA_DIR}/.patched "")
  set(PP_LUA_PATCH_HASH ${patch_hash} CACHE INTERNAL "")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LUA_PATCH})

set(LUA_CORE lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes
             lparser lstate lstring ltable ltm lundump lvm lzio lauxlib)
set(LUA_SRC "")
foreach(f ${LUA_CORE})
  list(APPEND LUA_SRC ${LUA_DIR}/src/${f}.c)
endforeach()
add_library(pplua STATIC ${LUA_SRC})
target_include_directories(pplua SYSTEM PUBLIC ${LUA_DIR}/src)
target_compile_options(pplua PRIVATE -fwrapv -w)
set_target_properties(pplua PROPERTIES POSITION_INDEPENDENT_CODE ON)
