# Writes the menu entry with the game's path as installed: run while
# installing, when CMAKE_INSTALL_PREFIX is the prefix the game goes to.
# PP_GAMESDIR is the binary's folder, below the prefix unless absolute.
if(IS_ABSOLUTE "${PP_GAMESDIR}")
  set(PP_EXEC "${PP_GAMESDIR}/particlepilgrim")
else()
  set(PP_EXEC "${CMAKE_INSTALL_PREFIX}/${PP_GAMESDIR}/particlepilgrim")
endif()
# A path with a character the entry's Exec key reserves is quoted, with ",
# `, $ and \ escaped inside the quotes, and every backslash doubled once more
# as the entry's strings want.
if(PP_EXEC MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" PP_EXEC "${PP_EXEC}")
  string(REPLACE "\\" "\\\\" PP_EXEC "${PP_EXEC}")
  set(PP_EXEC "\"${PP_EXEC}\"")
endif()
configure_file("${PP_DESKTOP_IN}" "${PP_DESKTOP_OUT}" @ONLY)
