# px_add_library(name DIR folder [DEPS ...] [PUBLIC_DEPS ...])
#   One static library from every .cpp below `folder`, except tests (*Test.cpp),
#   and files under a `testing/` sub-folder when the library is not itself a testing one.
# px_add_test(name DIR folder DEPS ...)
#   One GoogleTest executable from every *Test.cpp below `folder`.
# Files are found by glob, so adding a class is adding its two files.

set(PX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers)

# What every test runs with; the sanitizer options matter only in sanitizer builds.
set(PX_TEST_ENVIRONMENT
  "TZ=Asia/Shanghai"
  "FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/testdata/fonts.conf"
  "G_SLICE=always-malloc"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/testdata/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/testdata/tsan.supp")

function(px_target_defaults target)
  target_compile_options(${target} PRIVATE ${PX_WARNINGS} $<$<BOOL:${PX_WERROR}>:-Werror>)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

function(px_add_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;PUBLIC_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "Test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "Fuzz\\.cpp$")
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${name} STATIC ${sources})
  if(PX_FUZZ)
    # Fuzz builds make only what the fuzz targets link.
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
  px_target_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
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
  add_executable(${name} ${sources} ${ARG_SOURCES})
  px_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${name})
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
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# px_add_fuzzer(name SOURCES ... DEPS ...): a libFuzzer target, built only with PX_FUZZ.
function(px_add_fuzzer name)
  if(NOT PX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  px_target_defaults(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY PX_FUZZERS ${name})
endfunction()
