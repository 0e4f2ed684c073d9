# cmake -DIN=Vorlask5.def -DOUT=Vorlask5-x86-stdcall.def -P stdcall-def.cmake
# Writes the .def with the 32-bit stdcall names (number5@4): each export takes
# one 4-byte pointer. Import libraries made from it with dlltool -k bind
# callers' decorated references to the undecorated exports.
file(READ "${IN}" text)
string(REGEX REPLACE "([a-z0-9]+) @" "\\1@4 @" text "${text}")
# Rewrite only on change, so that builds stay incremental.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
