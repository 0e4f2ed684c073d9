# Strict warnings for our own targets, and one way to add a test.

function(vorlask5_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow)
  if(VORLASK5_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# vorlask5_add_test(NAME SOURCES src... [LIBS lib...])
# Builds a native test program with the strict warnings and registers it.
# The Windows test programs have their own helper in dll/tests/CMakeLists.txt.
function(vorlask5_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  vorlask5_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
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
