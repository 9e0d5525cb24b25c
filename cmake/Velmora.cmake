# Sources of a folder are picked up by glob so that adding a file needs no CMake edit.
function(velmora_sources out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${dir}/*.cpp
      ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# One part of velmoradll: procedures-<name>, an OBJECT library of the FOLDERS' sources that
# names in DEPENDS the parts (or libraries) whose headers it includes.
function(velmora_procedures name)
  cmake_parse_arguments(PART "" "" "FOLDERS;DEPENDS" ${ARGN})
  velmora_sources(sources ${PART_FOLDERS})
  add_library(procedures-${name} OBJECT ${sources})
  target_link_libraries(procedures-${name} PUBLIC ${PART_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY VELMORA_PROCEDURES procedures-${name})
  set_property(GLOBAL PROPERTY VELMORA_PART_${name} ${PART_DEPENDS})
endfunction()

# Writes, for the include check, every part with the parts it may include: itself and what
# it depends on, directly or through them.
function(velmora_write_parts file)
  get_property(targets GLOBAL PROPERTY VELMORA_PROCEDURES)
  set(text "")
  set(names)
  foreach(target ${targets})
    string(REGEX REPLACE "^procedures-" "" name ${target})
    list(APPEND names ${name})
    set(allowed ${name})
    set(todo ${name})
    while(todo)
      list(POP_FRONT todo current)
      get_property(deps GLOBAL PROPERTY VELMORA_PART_${current})
      foreach(dep ${deps})
        if(dep MATCHES "^procedures-")
          string(REGEX REPLACE "^procedures-" "" dep ${dep})
          if(NOT dep IN_LIST allowed)
            list(APPEND allowed ${dep})
            list(APPEND todo ${dep})
          endif()
        endif()
      endforeach()
    endwhile()
    string(APPEND text "set(PART_${name}_ALLOWED ${allowed})\n")
  endforeach()
  file(WRITE ${file} "set(VELMORA_PARTS ${names})\n${text}")
endfunction()

# A test target builds as the test main does.
function(velmora_test_target target)
  target_compile_options(${target} PRIVATE ${VELMORA_TEST_OPTIONS})
  # No test source declares a Qt object: moc has nothing to do there.
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# The suites a test file declares, each as the filter of its tests: Suite.Name, and the
# instantiated and typed forms (Prefix/Suite.Name, Suite/0.Name).
function(velmora_test_suites src out)
  file(STRINGS ${src} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\([ \t]*[A-Za-z_]")
  set(suites)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*[A-Z_]+[ \t]*\\([ \t]*([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND suites ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} ${suites} PARENT_SCOPE)
endfunction()

# The ctest tests of one test file, run by the program PROGRAM (with FILTER when the program
# holds other files' tests too). A long program (VELMORA_LONG_TESTS) runs as shards of its
# tests, each a test of its own that ctest starts before the short ones.
function(velmora_add_file_test folder test program filter)
  set(environment "QT_QPA_PLATFORM=offscreen;VELMORA_BIN_DIR=${CMAKE_BINARY_DIR}/bin;VELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(VELMORA_SANITIZE)
    list(APPEND environment ${VELMORA_SANITIZER_ENVIRONMENT})
  endif()
  set(command ${program})
  if(filter)
    list(APPEND command --gtest_filter=${filter})
  endif()
  list(FIND VELMORA_LONG_TESTS ${test} long)
  if(long EQUAL -1)
    add_test(NAME ${test} COMMAND ${command})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}" LABELS ${folder} TIMEOUT 900)
    return()
  endif()
  math(EXPR at "${long} + 1")
  list(GET VELMORA_LONG_TESTS ${at} shards)
  math(EXPR at "${long} + 2")
  list(GET VELMORA_LONG_TESTS ${at} seconds)
  math(EXPR cost "${seconds} / ${shards}")
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    math(EXPR number "${shard} + 1")
    add_test(NAME ${test}_${number}of${shards} COMMAND ${command})
    set_tests_properties(${test}_${number}of${shards} PROPERTIES
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}"
      LABELS ${folder} TIMEOUT 900 COST ${cost})
  endforeach()
endfunction()

# One test program for a batch of a folder's test files. A batch of one is the file itself;
# a larger batch compiles as one translation unit (cmake/TestBatch.cmake), which reads the
# headers once for all its files. Each file stays a ctest test of its own, test_<folder>_<file>,
# that runs only that file's tests in a process of its own.
function(velmora_test_batch folder prefix number sources libs)
  if(NOT sources)
    return()
  endif()
  list(LENGTH sources count)
  if(count EQUAL 1)
    get_filename_component(stem ${sources} NAME_WE)
    string(REGEX REPLACE "^test_" "" stem ${stem})
    set(program ${prefix}_${stem})
    add_executable(${program} ${sources})
  else()
    set(program ${prefix}_batch${number})
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/batches/${program}.cpp)
    string(REPLACE ";" "|" files "${sources}")
    add_custom_command(OUTPUT ${unit}
      COMMAND ${CMAKE_COMMAND} -DOUT=${unit} -DFILES=${files} -P ${PROJECT_SOURCE_DIR}/cmake/TestBatch.cmake
      DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/TestBatch.cmake
      COMMENT "Writing the test batch ${program}" VERBATIM)
    add_executable(${program} ${unit})
  endif()
  target_link_libraries(${program} PRIVATE ${libs})
  velmora_test_target(${program})
  # The programs' translation tables and the key-hook plugin are loaded at run time from the
  # binary folder: a test built on its own needs them there too.
  foreach(runtimeFile translations tessmark)
    if(TARGET ${runtimeFile})
      add_dependencies(${program} ${runtimeFile})
    endif()
  endforeach()
  foreach(src ${sources})
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "^test_" "" stem ${stem})
    set(filter "")
    if(NOT count EQUAL 1)
      # The filter is read from the file: a suite added to it is seen when the build next runs.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
      velmora_test_suites(${src} suites)
      foreach(suite ${suites})
        list(APPEND filter "${suite}.*" "*/${suite}.*" "${suite}/*" "*/${suite}/*")
      endforeach()
      string(REPLACE ";" ":" filter "${filter}")
      # For the check that every test of a batch runs once, as its file's.
      set_property(GLOBAL APPEND PROPERTY VELMORA_TEST_BATCHES "${program}|${filter}")
    endif()
    set_property(GLOBAL PROPERTY VELMORA_TEST_PROGRAM_${prefix}_${stem} ${program})
    velmora_add_file_test(${folder} ${prefix}_${stem} ${program} "${filter}")
  endforeach()
endfunction()

# The test program a test file (named as its ctest test, test_<folder>_<file>) is built into.
function(velmora_test_program test out)
  get_property(program GLOBAL PROPERTY VELMORA_TEST_PROGRAM_${test})
  if(NOT program)
    message(FATAL_ERROR "no test file makes the test ${test}")
  endif()
  set(${out} ${program} PARENT_SCOPE)
endfunction()

# Every test file tests/<folder>/test_<file>.cpp (or *Tests.cpp) is a ctest test of its own,
# test_<folder>_<file>, so that a crash ends only that file's tests and ctest -j spreads them.
# The files are built in batches of up to VELMORA_TEST_BATCH into one program each; two files
# that declare the same test suite go to different batches, so a file's suites name its tests.
# The folder's other sources (fixtures, stand-ins) are built once into a library the folder's
# tests link; all of them link the shared test main and support as before.
function(velmora_test_folder name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(prefix test_${name})
  string(REPLACE "-" "_" prefix ${prefix})
  string(REPLACE "/" "_" prefix ${prefix})
  set(tests ${sources})
  list(FILTER tests INCLUDE REGEX "/(test_[^/]*|[^/]*Tests)\\.cpp$")
  set(support ${sources})
  list(FILTER support EXCLUDE REGEX "/(test_[^/]*|[^/]*Tests)\\.cpp$")
  set(libs velmora_testmain ${ARGN})
  if(support)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h)
    add_library(${prefix}_support STATIC ${support} ${headers})
    target_link_libraries(${prefix}_support PUBLIC ${libs})
    velmora_test_target(${prefix}_support)
    set(libs ${prefix}_support)
  endif()
  set(batch)
  set(batchSuites)
  set(number 1)
  foreach(src ${tests})
    velmora_test_suites(${src} suites)
    list(LENGTH batch size)
    set(shared ${suites})
    list(FILTER shared INCLUDE REGEX "^(${batchSuites})$")
    if(size GREATER_EQUAL VELMORA_TEST_BATCH OR (batchSuites AND shared))
      velmora_test_batch(${name} ${prefix} ${number} "${batch}" "${libs}")
      math(EXPR number "${number} + 1")
      set(batch)
      set(batchSuites)
    endif()
    list(APPEND batch ${src})
    foreach(suite ${suites})
      if(batchSuites)
        string(APPEND batchSuites "|${suite}")
      else()
        set(batchSuites ${suite})
      endif()
    endforeach()
  endforeach()
  velmora_test_batch(${name} ${prefix} ${number} "${batch}" "${libs}")
endfunction()

# Ninja's moc step does not notice a new Q_OBJECT header picked up by a glob, which shows
# as a missing vtable at link time. When the set of globbed files changes, start the moc
# steps afresh.
function(velmora_refresh_autogen)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/*.h)
  list(FILTER all EXCLUDE REGEX "^${PROJECT_BINARY_DIR}/")
  string(SHA1 digest "${all}")
  if(DEFINED VELMORA_HEADER_SET AND NOT VELMORA_HEADER_SET STREQUAL digest)
    file(GLOB stale LIST_DIRECTORIES true ${PROJECT_BINARY_DIR}/*_autogen ${PROJECT_BINARY_DIR}/tests/*_autogen)
    if(stale)
      file(REMOVE_RECURSE ${stale})
    endif()
  endif()
  set(VELMORA_HEADER_SET "${digest}" CACHE INTERNAL "")
endfunction()
