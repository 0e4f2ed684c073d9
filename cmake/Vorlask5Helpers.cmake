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

# vorlask5_snippet(NAME OUT): OUT is the code block NAME of docs/callers.md.
function(vorlask5_snippet name out)
  set(doc ${PROJECT_SOURCE_DIR}/docs/callers.md)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DDOC=${doc} -DNAME=${name} -DOUT=${out}
            -P ${PROJECT_SOURCE_DIR}/cmake/extract-snippet.cmake
    DEPENDS ${doc} ${PROJECT_SOURCE_DIR}/cmake/extract-snippet.cmake
    COMMENT "Taking the ${name} example from docs/callers.md")
endfunction()
