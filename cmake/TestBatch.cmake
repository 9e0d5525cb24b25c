# cmake -DOUT=<file> -DFILES=<a.cpp|b.cpp|...> -P TestBatch.cmake
#
# Writes the one translation unit a batch of test files compiles as. Every file's #include lines
# come first, at file scope, so the headers are read once for the batch; then each file follows
# inside a namespace of its own, where its own #include lines find their headers already read.
# Helpers and fixtures of the same name in two files so do not meet, and a macro a file
# defines ends with it.
string(REPLACE "|" ";" files "${FILES}")
set(head "")
set(body "")
foreach(file IN LISTS files)
  get_filename_component(dir "${file}" DIRECTORY)
  get_filename_component(stem "${file}" NAME_WE)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*(include|define)[ \t]")
  set(defined "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND defined ${CMAKE_MATCH_1})
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      # A header beside the test file is named by its full path: the batch lives elsewhere.
      if(EXISTS "${dir}/${CMAKE_MATCH_1}")
        string(APPEND head "#include \"${dir}/${CMAKE_MATCH_1}\"\n")
      else()
        string(APPEND head "#include \"${CMAKE_MATCH_1}\"\n")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*(<[^>]+>)")
      string(APPEND head "#include ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  string(MAKE_C_IDENTIFIER "${stem}" space)
  string(APPEND body "namespace { namespace batch_${space} {\n#include \"${file}\"\n} }\n")
  foreach(macro IN LISTS defined)
    string(APPEND body "#undef ${macro}\n")
  endforeach()
endforeach()
set(text "// Made by the build from its test files; edits here are lost.\n${head}\n${body}")
# Written only when it changes, so that a rerun with nothing new compiles nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
