# Cross build for 64-bit ARM Linux with Debian's aarch64-linux-gnu toolchain;
# the tests run under qemu-user, which finds the target's C library through
# -L, so ctest drives this build as it drives the native one.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VORLASK5_CROSS_PREFIX aarch64-linux-gnu CACHE STRING "Cross tool prefix")
set(CMAKE_C_COMPILER ${VORLASK5_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${VORLASK5_CROSS_PREFIX}-g++)
set(CMAKE_STRIP ${VORLASK5_CROSS_PREFIX}-strip CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${VORLASK5_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${VORLASK5_CROSS_PREFIX})
