# px_add_library(name DIR folder [DEPS ...] [PUBLIC_DEPS ...])
#   One static library from every .cpp below `folder`, except tests (*Test.cpp),
#   and files under a `testing/` sub-folder when the library is not itself a testing one.
# px_add_test(name DIR folder DEPS ...)
#   One GoogleTest executable from every *Test.cpp below `folder`.
# Files are found by glob, so adding a class is adding its two files.
#
# Unity builds (PX_UNITY, on in the sanitizer and run presets): most of a sanitizer build's
# time goes into generating the same inline code (standard library, GoogleTest, kit
# templates) again for every file, so the globbed files of each library and test are
# compiled in batches of up to PX_UNITY_BATCH files of one folder. A batch is a
# generated file that includes its files by their path from the source root, so ccache
# still shares it between checkouts. Files of one folder then share one translation
# unit: file-scope names (in anonymous namespaces, `static` functions, `using`
# declarations, macros) must not clash with a neighbour's. To keep a file out of its
# batch, one line in its folder's CMakeLists.txt, before or after the px_add_* call:
#   set_source_files_properties(Foo.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# A file with compile options or definitions of its own is kept out by itself.
# `cmake --preset asan -DPX_UNITY=OFF` compiles every file alone.

option(PX_UNITY "Compile the files of each folder in batches" OFF)
set(PX_UNITY_BATCH 16 CACHE STRING "Most files in one unity batch")

set(PX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers)

# What every test runs with; the sanitizer options matter only in sanitizer builds.
# Stacks are not symbolized: every test that draws text ends with leaks of
# fontconfig's that the suppressions (by library name) hide, and matching them
# loaded the symbols of all ~90 libraries of the process, about half a second of
# CPU per test. Leaks are found and suppressed the same without symbols. To read
# a failure's stacks with names, put `symbolize=1` in the build folder's
# sanitizer-rerun.options and run it again (scripts/test does so for failures).
# intercept_tls_get_addr=0: left on, this runtime (clang 14) records the blocks
# of thread-local storage that glibc gives a thread for a library loaded with
# dlopen (libasound's, when SDL's audio starts on the main thread) by a guess at
# a layout glibc left in 2.25. A block that starts 16 bytes into a page then has
# the allocator's own header before it read as a range, from address 0x1000 or
# so, and the leak checker's tracer scanning that range at the end of the
# process crashes ("Tracer caught signal 11"): the process aborts after its
# last line. Off, the leak check still scans those blocks: glibc takes them
# from malloc for the loader, and the checker keeps what the loader allocates,
# and what that points to, as reachable. The guessed ranges only ever added
# roots, so no leak can hide. The thread sanitizer makes the same guess and
# clears the shadow of whatever range it reads.
set(PX_SANITIZER_RERUN_OPTIONS ${CMAKE_BINARY_DIR}/sanitizer-rerun.options)
set(PX_TEST_ENVIRONMENT
  "TZ=Asia/Shanghai"
  "FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/testdata/fonts.conf"
  "G_SLICE=always-malloc"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/testdata/lsan.supp:print_suppressions=0:symbolize=0:include_if_exists=${PX_SANITIZER_RERUN_OPTIONS}"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:intercept_tls_get_addr=0:suppressions=${CMAKE_SOURCE_DIR}/testdata/tsan.supp")

function(px_target_defaults target)
  target_compile_options(${target} PRIVATE ${PX_WARNINGS} $<$<BOOL:${PX_WERROR}>:-Werror>)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# px_add_sources(target sources...): the target's globbed files, batched with PX_UNITY.
# The batches are made when the folder's CMakeLists.txt is done, so that they see the
# source properties it sets after the px_add_* call.
function(px_add_sources target)
  if(NOT PX_UNITY)
    target_sources(${target} PRIVATE ${ARGN})
    return()
  endif()
  set(arguments "")
  foreach(source IN LISTS ARGN)
    string(APPEND arguments " [==[${source}]==]")
  endforeach()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL px_unity_sources [==[${target}]==]${arguments})")
endfunction()

function(px_unity_sources target)
  set(sources ${ARGN})
  list(SORT sources)
  set(folder "")
  set(batch "")
  foreach(source IN LISTS sources)
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(options ${source} COMPILE_OPTIONS)
    get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
    get_source_file_property(flags ${source} COMPILE_FLAGS)
    if(skip OR options OR definitions OR flags)
      target_sources(${target} PRIVATE ${source})
      continue()
    endif()
    file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${source})
    get_filename_component(source_folder ${path} DIRECTORY)
    list(LENGTH batch size)
    if(NOT source_folder STREQUAL folder OR size GREATER_EQUAL PX_UNITY_BATCH)
      px_write_unity_batch(${target} "${folder}" "${batch}")
      set(folder ${source_folder})
      set(batch "")
    endif()
    list(APPEND batch ${path})
  endforeach()
  px_write_unity_batch(${target} "${folder}" "${batch}")
endfunction()

# Writes one batch (paths from the source root) and adds it to the target; a batch of one
# file adds the file itself. Batch names count up within a folder.
function(px_write_unity_batch target folder batch)
  list(LENGTH batch size)
  if(size EQUAL 0)
    return()
  elseif(size EQUAL 1)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/${batch})
    return()
  endif()
  string(REPLACE "/" "_" stem "${folder}")
  get_property(count TARGET ${target} PROPERTY PX_UNITY_COUNT_${stem})
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(TARGET ${target} PROPERTY PX_UNITY_COUNT_${stem} ${count})
  string(CONCAT content "// A unity batch of ${target}, generated by cmake/PXTargets.cmake, which tells\n"
                        "// how to keep a file whose file-scope names clash with a neighbour's out of it.\n")
  foreach(path IN LISTS batch)
    string(APPEND content "#include \"${path}\"\n")
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/${stem}_${count}.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
  # GCC takes a class of the included file that holds a type of its anonymous
  # namespace for one in a header, which it is only in the batch.
  set_source_files_properties(${file} PROPERTIES
    COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  target_sources(${target} PRIVATE ${file})
endfunction()

function(px_add_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;PUBLIC_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "Test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "Fuzz\\.cpp$")
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${name} STATIC)
  px_add_sources(${name} ${sources})
  if(PX_FUZZ)
    # Fuzz builds make only what the fuzz targets link.
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
  px_target_defaults(${name})
  # The sanitizer builds (Debug) compile the screens unoptimised: they are most of
  # the app's code and optimising them took a third of their compile time, while
  # their tests spend little time in them. The kit and core, where the threads,
  # parsers and codecs are, keep the preset's optimisation.
  if(ARG_DIR IN_LIST PX_FEATURE_FOLDERS OR ARG_DIR STREQUAL "ui")
    target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  endif()
  if(PX_LIBRARY_PCH)
    px_precompile(${name} ${PX_LIBRARY_PCH_HEADERS})
    # Behind a precompiled header GCC 12 no longer takes the standard headers' string
    # copies, inlined into a file, for a system header's code, and reports its known
    # false bounds warnings on them; the other presets, without it, still check the
    # files' own code for these.
    target_compile_options(${name} PRIVATE
      $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread>)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  # cmake/PXFeatureIncludes.cmake: checked again when a feature's files change.
  if(ARG_DIR IN_LIST PX_FEATURE_FOLDERS AND TARGET px_feature_includes)
    add_dependencies(${name} px_feature_includes)
  endif()
endfunction()

# px_precompile(target headers...): the target parses these headers once, not once per
# file or batch.
function(px_precompile name)
  target_precompile_headers(${name} PRIVATE ${ARGN})
  # The compiler cache stores batches built on a precompiled header only when the
  # header carries no build time and the cache is told the header's defines and
  # times may be trusted; CMake makes the header before any batch that uses it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
  if(CCACHE_PROGRAM)
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  endif()
endfunction()

# PX_TEST_PCH (on in the sanitizer presets): each test program parses GoogleTest,
# the standard headers and, for screen tests, the screen fixture once, not once per
# batch: those headers are about half of a test batch's compile time. The list
# holds only headers that (nearly) every test file includes itself, so that
# scripts/check-alone can parse a test file behind it as if alone: GoogleMock,
# <algorithm>, <chrono> and <map> are left to the files that use them.
option(PX_TEST_PCH "Precompile the headers every test batch includes" OFF)
function(px_test_precompiled_headers name)
  set(headers <array> <functional> <memory> <optional> <string> <string_view> <unordered_map>
              <utility> <vector> <gtest/gtest.h>)
  if(testsupport_screen IN_LIST ARGN)
    list(APPEND headers [["testsupport/screen/PXScreenTest.h"]])
  endif()
  px_precompile(${name} ${headers})
endfunction()

# PX_LIBRARY_PCH (the run preset, which scripts/run builds): each library parses
# the standard headers once. Six lines in seven of a file's preprocessed text are
# the standard library, and most of that is these headers, which (nearly) every
# file reaches through the kit's headers. A file that forgets one of them still
# builds here; the other presets, and scripts/check-alone, compile it without.
option(PX_LIBRARY_PCH "Precompile the standard headers of every library" OFF)
set(PX_LIBRARY_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable>
    <cstdint> <cstdio> <deque> <functional> <map> <memory> <mutex> <optional> <ostream>
    <string> <string_view> <thread> <unordered_map> <utility> <variant> <vector>)

# PX_TESTS_PER_PROCESS (the sanitizer presets): a test program runs as a few
# processes of about that many tests each (GoogleTest's shards), not one process
# a test. Starting a sanitizer program costs about 0.4 CPU-s, and with ~1,800
# tests that was most of the CI's test time. The tests must then not depend on
# what the ones before them in the process left; ctest names a shard
# `program/shard-K-of-N`, and its log names each failing test. A shard runs
# through scripts/run-test-shard, which fails it when a test ended the process
# early (an abort, an exit(0)), naming the tests that did not run. 0 (the
# default) gives each test a process and a ctest name of its own.
set(PX_TESTS_PER_PROCESS 0 CACHE STRING "Tests a process runs (0: one process per test)")
# A stuck test fails at these (seconds) instead of holding the whole run: a
# test's waits for replies give up after 30 s each, and a shard of sanitizer
# tests takes well under a minute.
set(PX_TEST_TIMEOUT 300)
set(PX_SHARD_TIMEOUT 900)
function(px_add_test_shards name)
  # The test count comes from the sources, as the program is not built yet when
  # ctest's list is made; a parameterised or typed test counts once.
  set(count 0)
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} tests REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH tests found)
    math(EXPR count "${count} + ${found}")
  endforeach()
  math(EXPR shards "(${count} + ${PX_TESTS_PER_PROCESS} - 1) / ${PX_TESTS_PER_PROCESS}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(test ${name}/shard-${index}-of-${shards})
    add_test(NAME ${test} COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-test-shard $<TARGET_FILE:${name}>)
    set_tests_properties(${test} PROPERTIES LABELS ${name} TIMEOUT ${PX_SHARD_TIMEOUT}
      ENVIRONMENT "${PX_TEST_ENVIRONMENT};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

function(px_add_test name)
  if(NOT PX_TESTS OR PX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DIR" "DEPS;EXCLUDE;SOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_DIR}/*Test.cpp)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(NOT sources AND NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  px_add_sources(${name} ${sources})
  px_target_defaults(${name})
  # The sanitizer builds (Debug) compile test code unoptimised: it is mostly GoogleTest's
  # expanded macros, and optimising them took half of its compile time. The code under
  # test keeps the preset's optimisation.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  # The fuzzer's coverage hooks (PX_FUZZERS) belong in the code the fuzz targets
  # run; in a test program's own code they took about a third of its compile.
  if(PX_FUZZERS)
    target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  if(PX_TEST_PCH)
    px_test_precompiled_headers(${name} ${ARG_DEPS})
  endif()
  # A position-independent sanitizer build has over a million relative
  # relocations (the sanitizers' descriptors of globals, types and source
  # places) that each start-up applied.
  target_link_options(${name} PRIVATE -no-pie)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  if(PX_TESTS_PER_PROCESS GREATER 0)
    px_add_test_shards(${name} ${sources})
  else()
    # The listing runs as ctest starts; on a loaded machine a sanitizer binary
    # can take longer than the default five seconds to print it.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES LABELS ${name} TIMEOUT ${PX_TEST_TIMEOUT})
    # The tests pin their own environment, so that a preset, a plain ctest and
    # any other way of running them agree. Set after discovery: the discovery's
    # PROPERTIES cannot carry a list such as ENVIRONMENT.
    set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    file(CONFIGURE OUTPUT ${environment_file} @ONLY CONTENT [=[
foreach(test IN LISTS @name@_TESTS)
  set_tests_properties("${test}" PROPERTIES ENVIRONMENT "@PX_TEST_ENVIRONMENT@")
endforeach()
]=])
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
  endif()
  # The thread-sanitizer stage builds and runs only the kit and core tests.
  if(name MATCHES "^(kit_|core_)")
    if(NOT TARGET px_kit_core_tests)
      add_custom_target(px_kit_core_tests)
    endif()
    add_dependencies(px_kit_core_tests ${name})
  endif()
endfunction()

# px_add_benchmark(name SOURCES ... DEPS ...)
function(px_add_benchmark name)
  if(NOT benchmark_FOUND OR PX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  px_target_defaults(${name})
  # A sanitizer build (Debug) only keeps the benchmarks compiling: their figures
  # come from an optimised build.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  if(PX_FUZZERS)
    target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# px_add_fuzzer(name SOURCES ... DEPS ...): a libFuzzer target, built only with PX_FUZZ
# (the fuzz targets alone) or PX_FUZZERS (beside the tests, in the same build: the
# asan build compiles its code with the fuzzer's coverage hooks, so CI does not
# compile the whole app a third time just to fuzz it).
function(px_add_fuzzer name)
  if(NOT PX_FUZZ AND NOT PX_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  px_target_defaults(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY PX_FUZZERS ${name})
  # The fuzz stage builds only these, not the bundle and its tools.
  if(NOT TARGET px_fuzzers)
    add_custom_target(px_fuzzers)
  endif()
  add_dependencies(px_fuzzers ${name})
endfunction()
