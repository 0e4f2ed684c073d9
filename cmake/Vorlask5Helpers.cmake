# Strict warnings for our own targets, and one way to add a test.

function(vorlask5_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow)
  if(VORLASK5_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# vorlask5_add_test(NAME SOURCES src... [LIBS lib...] [ARGS arg...])
# Builds a test program and registers it; in a cross build CTest runs it
# through CMAKE_CROSSCOMPILING_EMULATOR (Wine), so both builds run alike.
function(vorlask5_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  vorlask5_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
endfunction()
