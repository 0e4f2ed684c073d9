# vorlask5_write_if_changed(FILE TEXT), for cmake -P scripts that make a file:
# the file is rewritten only when its text changes, so builds stay incremental.
function(vorlask5_write_if_changed file text)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${text}")
endfunction()
