# Shared helpers: one static library per source folder, tests with exactly one
# area label, benchmarks that are built but never registered with CTest.

set(VARDANT_TEST_AREAS core db chat web auth ingestion notifications updater ocr ui overlay
    skills wiki maps loadout exchange inventory news hunt itemoverlay)

# The front of every test's command: a fresh HOME, XDG folders, TMPDIR and
# working folder of the test's own, no display or session bus of the caller's;
# with --own-copy, the test program runs from a folder of its own too.
set(VARDANT_PRIVATE_ENV sh "${CMAKE_SOURCE_DIR}/tests/support/private_env.sh")

function(vardant_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(VARDANT_UNITY)
    # A class defined in a .cpp file may hold a type of that file's anonymous
    # namespace; in a unity batch the file is an included one, and GCC would
    # warn as if the class stood in a header.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(VARDANT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# vardant_add_library(name [QT] SOURCES files... [PUBLIC deps...] [PRIVATE deps...])
# A library lists its own files. A dependency is PUBLIC only where one of the
# library's headers needs its types; everything else it uses is PRIVATE.
function(vardant_add_library name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "Library ${name} lists no SOURCES")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  if(ARG_QT)
    vardant_automoc(${name})
  endif()
  vardant_warnings(${name})
endfunction()

# vardant_unity_batches_by_prefix(target): one unity batch per family of the
# target's files, named by the lowercase prefix before the first underscore,
# for folders whose families keep file-level helpers under the same names.
function(vardant_unity_batches_by_prefix target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME_WE)
    string(REGEX MATCH "^[a-z]+" family "${name}")
    set_source_files_properties("${source}" PROPERTIES UNITY_GROUP "${family}")
  endforeach()
endfunction()

# Outside the sanitizer trees, the GoogleTest files of one test folder build
# into one program per kind (widget tests and the others), in unity batches:
# most test files are short and spend nearly all their compile time parsing
# the same Qt, GoogleTest and JSON headers, and a few dozen programs link
# where hundreds did. Each CTest test keeps its name, label, environment and
# cases: it runs the folder's program with the names of its own files
# (tests/support/main/source_selection.h). The sanitizer trees build and run
# one program per test, by the test's name.
if(VARDANT_SANITIZE)
  set(_vardant_group_default OFF)
else()
  set(_vardant_group_default ON)
endif()
option(VARDANT_GROUP_TESTS "Build the tests of a folder into one program" ${_vardant_group_default})

# The program that holds a grouped test's cases, made on first use.
function(_vardant_test_group out ui)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" rel "${rel}")
  set(group "tests_${rel}")
  if(ui)
    string(APPEND group "_widgets")
  endif()
  if(NOT TARGET ${group})
    add_executable(${group})
    _vardant_test_program_setup(${group} "${ui}")
  endif()
  set(${out} ${group} PARENT_SCOPE)
endfunction()

function(_vardant_test_program_setup program ui)
  if(ui)
    target_sources(${program} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/ui/ui_test_main.cpp")
    target_link_libraries(${program} PRIVATE vardant_test_support vardant_ui_test_support
      vardant_platform_fake GTest::gmock Qt6::Test)
    vardant_automoc(${program})
  else()
    target_link_libraries(${program} PRIVATE vardant_test_main vardant_test_support vardant_platform_fake
      GTest::gmock)
  endif()
  vardant_warnings(${program})
endfunction()

# vardant_add_gtest(target AREA <area> [E2E] [QT] [UI] [ALONE] SOURCES ... [DEPS ...] [ENV ...] [ARGS ...])
# UI: a widget test. Its main (tests/support/ui/ui_test_main.cpp) creates the
# styled application object and fails a test that made a crash report; the
# default platform is offscreen with one 1920x1080 screen (ENV may override).
# ALONE: a program of its own even where tests are grouped (its own compile
# or link options). A grouped test's name is a target that builds its
# folder's program, so add_dependencies() on it works; its program is run
# through vardant_add_gtest_run(), not $<TARGET_FILE:...>.
function(vardant_add_gtest target)
  cmake_parse_arguments(ARG "E2E;QT;UI;ALONE" "AREA" "SOURCES;DEPS;ENV;ARGS" ${ARGN})
  if(NOT ARG_AREA)
    message(FATAL_ERROR "Test ${target} has no AREA label")
  endif()
  if(NOT ARG_AREA IN_LIST VARDANT_TEST_AREAS)
    message(FATAL_ERROR "Test ${target} has an unknown AREA label '${ARG_AREA}'")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "Test ${target} has no SOURCES")
  endif()
  if(VARDANT_GROUP_TESTS AND NOT ARG_ALONE)
    _vardant_test_group(program "${ARG_UI}")
    list(TRANSFORM ARG_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" REGEX "^[^/]")
    get_target_property(held ${program} SOURCES)
    set(picked "")
    foreach(source IN LISTS ARG_SOURCES)
      cmake_path(NORMAL_PATH source)
      if(NOT source IN_LIST held)
        target_sources(${program} PRIVATE "${source}")
      endif()
      file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${source}")
      list(APPEND picked "${rel}")
    endforeach()
    list(JOIN picked "," picked)
    # The fakes of the platform layer come after the libraries that use them.
    target_link_libraries(${program} PRIVATE ${ARG_DEPS} vardant_platform_fake)
    if(ARG_QT)
      vardant_automoc(${program})
    endif()
    # In the default build, as the test program was: what a test depends on
    # (add_dependencies) is built with it.
    add_custom_target(${target} ALL)
    add_dependencies(${target} ${program})
    set(command $<TARGET_FILE:${program}> "--test-sources=${picked}")
  else()
    add_executable(${target} ${ARG_SOURCES})
    _vardant_test_program_setup(${target} "${ARG_UI}")
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} vardant_platform_fake)
    if(ARG_QT)
      vardant_automoc(${target})
    endif()
    set(command $<TARGET_FILE:${target}>)
  endif()
  set_property(GLOBAL PROPERTY VARDANT_GTEST_COMMAND_${target} "${command}")
  set(labels ${ARG_AREA})
  if(ARG_E2E)
    list(APPEND labels e2e)
  endif()
  add_test(NAME ${target} COMMAND ${VARDANT_PRIVATE_ENV} --own-copy ${command} ${ARG_ARGS})
  set(env
    "VARDANT_BINARY=$<TARGET_FILE:vardant>"
    "VARDANT_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "VARDANT_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures"
    "QT_QPA_PLATFORM=offscreen")
  if(ARG_UI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_SOURCE_DIR}/tests/ui/qpa/one_screen.json")
  endif()
  list(APPEND env ${ARG_ENV})
  set_tests_properties(${target} PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}")
endfunction()

# vardant_add_gtest_run(name OF test [ARGS ...])
# Another CTest test over the cases of an earlier vardant_add_gtest test (with
# other arguments: a filter, say); its labels and environment are the
# caller's to set.
function(vardant_add_gtest_run name)
  cmake_parse_arguments(ARG "" "OF" "ARGS" ${ARGN})
  get_property(command GLOBAL PROPERTY VARDANT_GTEST_COMMAND_${ARG_OF})
  if(NOT command)
    message(FATAL_ERROR "vardant_add_gtest_run(${name}): no test ${ARG_OF} registered before")
  endif()
  add_test(NAME ${name} COMMAND ${VARDANT_PRIVATE_ENV} --own-copy ${command} ${ARG_ARGS})
endfunction()

# vardant_add_benchmark(target SOURCES ... [DEPS ...])
function(vardant_add_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
  vardant_warnings(${target})
endfunction()
