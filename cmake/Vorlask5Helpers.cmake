# The core's flags and the strict warnings for our own targets, and the one
# way to add a test.

# The core's flags, listed once in core-flags.txt for every build:
# VORLASK5_CORE_FLAGS as the file says them, for a compiler called by hand
# (wasm/). CMake's targets get the standard (VORLASK5_CXX_STANDARD) and the
# visibility as CMake's properties, which CMake words for each compiler (for
# MinGW, hidden inlines are -fno-keep-inline-dllexport), and the rest as
# VORLASK5_CORE_OPTIONS.
set(_flags_file ${PROJECT_SOURCE_DIR}/core-flags.txt)
file(STRINGS ${_flags_file} VORLASK5_CORE_FLAGS REGEX "^-")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_flags_file})
set(VORLASK5_CORE_OPTIONS)
set(VORLASK5_CORE_VISIBILITY)
foreach(flag IN LISTS VORLASK5_CORE_FLAGS)
  if(flag MATCHES "^-std=c\\+\\+([0-9]+)$")
    set(VORLASK5_CXX_STANDARD ${CMAKE_MATCH_1})
  elseif(flag MATCHES "^-fvisibility=(.+)$")
    list(APPEND VORLASK5_CORE_VISIBILITY CXX_VISIBILITY_PRESET ${CMAKE_MATCH_1})
  elseif(flag STREQUAL "-fvisibility-inlines-hidden")
    list(APPEND VORLASK5_CORE_VISIBILITY VISIBILITY_INLINES_HIDDEN ON)
  else()
    list(APPEND VORLASK5_CORE_OPTIONS ${flag})
  endif()
endforeach()
if(NOT VORLASK5_CXX_STANDARD)
  message(FATAL_ERROR "core-flags.txt names no -std=c++NN")
endif()

# The core's flags for a target: its C++ compiled as the core is.
function(vorlask5_core_flags target)
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${VORLASK5_CORE_OPTIONS}>")
  set_target_properties(${target} PROPERTIES ${VORLASK5_CORE_VISIBILITY})
endfunction()

# The strict warnings, the one list of them: for our own targets, and for the
# builds that call a compiler themselves (PGXS, wasm/).
set(VORLASK5_WARNING_FLAGS -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow)
if(VORLASK5_WERROR)
  list(APPEND VORLASK5_WARNING_FLAGS -Werror)
endif()

function(vorlask5_warnings target)
  target_compile_options(${target} PRIVATE ${VORLASK5_WARNING_FLAGS})
endfunction()

# vorlask5_add_test(NAME
#     [SOURCES src... [PROGRAM prog] [LIBS lib...]]
#     [GTEST [arg...]] | [COMMAND cmd arg...]
#     [ENVIRONMENT VAR=value...] [PROPERTIES prop value...])
#
# A property whose value is a list (FIXTURES_REQUIRED "a;b") is set with
# set_tests_properties after the call.
#
# SOURCES builds the test program PROGRAM (by default NAME) with the strict
# warnings, linked with LIBS. Then one of:
#   - GTEST: each GoogleTest case of the program is a test of its own, so that
#     long sweeps run in parallel; the args go to gtest_discover_tests;
#   - COMMAND: the test runs this (a program target's name as the first word
#     runs that program);
#   - neither: the test runs the program with no arguments.
# A test with only COMMAND runs a program made elsewhere, or a script.
#
# In the cross build for Windows, programs run under Wine through the
# emulator that vorlask5_wine_setup sets, and every test needs the Wine prefix
# (fixture "wine") made first.
function(vorlask5_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 T "" "PROGRAM" "SOURCES;LIBS;GTEST;COMMAND;ENVIRONMENT;PROPERTIES")
  if("GTEST" IN_LIST ARGN)
    set(T_GTEST_GIVEN ON)
  endif()
  set(program ${name})
  if(T_PROGRAM)
    set(program ${T_PROGRAM})
  endif()
  if(T_SOURCES)
    add_executable(${program} ${T_SOURCES})
    target_link_libraries(${program} PRIVATE ${T_LIBS})
    vorlask5_warnings(${program})
    if(WIN32)
      # One file that needs no MinGW runtime DLL beside it.
      target_link_options(${program} PRIVATE -static)
    endif()
  endif()

  set(properties ${T_PROPERTIES})
  set(wine OFF)
  if(VORLASK5_WINE AND NOT "FIXTURES_SETUP" IN_LIST properties)
    set(wine ON)
  endif()

  if(T_GTEST_GIVEN)
    if(T_ENVIRONMENT OR T_COMMAND)
      message(FATAL_ERROR "vorlask5_add_test(${name}): GTEST takes neither COMMAND nor ENVIRONMENT")
    endif()
    set(mode)
    if(VORLASK5_WINE)
      # Listing the cases needs Wine, which the build itself does not.
      set(mode DISCOVERY_MODE PRE_TEST)
    endif()
    if(wine)
      list(APPEND properties FIXTURES_REQUIRED wine)
    endif()
    gtest_discover_tests(${program} ${T_GTEST} ${mode} PROPERTIES ${properties})
    return()
  endif()
  set(command ${T_COMMAND})
  if(NOT command)
    set(command ${program})
  endif()
  add_test(NAME ${name} COMMAND ${command})
  if(properties)
    set_tests_properties(${name} PROPERTIES ${properties})
  endif()
  if(T_ENVIRONMENT) # a list: set apart, so that it stays one value
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  if(wine)
    set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED wine)
  endif()
endfunction()

# In the cross build for Windows: the runner that starts a program under Wine
# in the project's own prefix, used as the emulator for every program the
# tests run, and the test that makes the prefix (fixture "wine").
macro(vorlask5_wine_setup)
  set(VORLASK5_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH
    "Wine prefix the tests run in, made on first use")
  set(VORLASK5_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run.sh)
  set(VORLASK5_WINE_PREFIX_SCRIPT ${CMAKE_BINARY_DIR}/wine-prefix.sh)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${VORLASK5_WINE_RUN} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-prefix.sh.in ${VORLASK5_WINE_PREFIX_SCRIPT} @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR sh ${VORLASK5_WINE_RUN})
  set(VORLASK5_WINE ON)
  vorlask5_add_test(wine_prefix COMMAND sh ${VORLASK5_WINE_PREFIX_SCRIPT}
    PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)
endmacro()
