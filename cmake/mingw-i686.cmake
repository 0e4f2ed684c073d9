# Cross build of the 32-bit Vorlask5.dll with Debian's MinGW-w64; tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VORLASK5_MINGW_PREFIX i686-w64-mingw32 CACHE STRING "MinGW-w64 tool prefix")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
