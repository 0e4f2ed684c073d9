# The release version, read from include/vorlask5/version.h, the one place
# that states it. include() it for VORLASK5_VERSION (and _MAJOR, _MINOR,
# _PATCH, and VORLASK5_ABI_VERSION, the soname's number), or run it to print the version, as the scripts do:
#   cmake -P cmake/version.cmake        -> 2.0.0
set(_version_h ${CMAKE_CURRENT_LIST_DIR}/../include/vorlask5/version.h)
foreach(part MAJOR MINOR PATCH)
  file(STRINGS ${_version_h} _line REGEX "^#define VORLASK5_VERSION_${part} [0-9]+$")
  string(REGEX MATCH "[0-9]+$" VORLASK5_VERSION_${part} "${_line}")
  if(VORLASK5_VERSION_${part} STREQUAL "")
    message(FATAL_ERROR "${_version_h} has no line '#define VORLASK5_VERSION_${part} N'")
  endif()
endforeach()
file(STRINGS ${_version_h} _line REGEX "^#define VORLASK5_ABI_VERSION [0-9]+$")
string(REGEX MATCH "[0-9]+$" VORLASK5_ABI_VERSION "${_line}")
if(VORLASK5_ABI_VERSION STREQUAL "")
  message(FATAL_ERROR "${_version_h} has no line '#define VORLASK5_ABI_VERSION N'")
endif()
set(VORLASK5_VERSION
  ${VORLASK5_VERSION_MAJOR}.${VORLASK5_VERSION_MINOR}.${VORLASK5_VERSION_PATCH})
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${VORLASK5_VERSION})
endif()
