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

# vardant_add_library(name [QT] [SOURCES extra...] DEPS targets...)
# Takes every .cpp of the calling folder (not its sub-folders).
function(vardant_add_library name)
  cmake_parse_arguments(ARG "QT" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${name} STATIC ${sources} ${headers} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    # The folder's files are globbed, and the moc step reruns only when a file
    # it read changes, the folder's list files among them. So the file list
    # becomes a list file of the folder, rewritten only when the list changes:
    # a header added later is then seen by moc in an incremental build.
    list(JOIN sources "\n# " source_lines)
    list(JOIN headers "\n# " header_lines)
    set(listing "${CMAKE_CURRENT_BINARY_DIR}/${name}_files.cmake")
    file(CONFIGURE OUTPUT "${listing}" CONTENT "# ${source_lines}\n# ${header_lines}\n")
    include("${listing}")
  endif()
  vardant_warnings(${name})
endfunction()

# vardant_add_gtest(target AREA <area> [E2E] [QT] [UI] SOURCES ... [DEPS ...] [ENV ...] [ARGS ...])
# UI: a widget test. Its main (tests/support/ui/ui_test_main.cpp) creates the
# styled application object and fails a test that made a crash report; the
# default platform is offscreen with one 1920x1080 screen (ENV may override).
function(vardant_add_gtest target)
  cmake_parse_arguments(ARG "E2E;QT;UI" "AREA" "SOURCES;DEPS;ENV;ARGS" ${ARGN})
  if(NOT ARG_AREA)
    message(FATAL_ERROR "Test ${target} has no AREA label")
  endif()
  if(NOT ARG_AREA IN_LIST VARDANT_TEST_AREAS)
    message(FATAL_ERROR "Test ${target} has an unknown AREA label '${ARG_AREA}'")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "Test ${target} has no SOURCES")
  endif()
  add_executable(${target} ${ARG_SOURCES})
  if(ARG_UI)
    target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/ui/ui_test_main.cpp")
    target_link_libraries(${target} PRIVATE vardant_test_support ${ARG_DEPS} vardant_ui_test_support
      vardant_platform_fake GTest::gmock Qt6::Test)
  else()
    target_link_libraries(${target} PRIVATE vardant_test_support ${ARG_DEPS} vardant_platform_fake GTest::gmock_main)
  endif()
  if(ARG_QT OR ARG_UI)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  vardant_warnings(${target})
  set(labels ${ARG_AREA})
  if(ARG_E2E)
    list(APPEND labels e2e)
  endif()
  add_test(NAME ${target} COMMAND ${VARDANT_PRIVATE_ENV} --own-copy $<TARGET_FILE:${target}> ${ARG_ARGS})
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

# vardant_add_benchmark(target SOURCES ... [DEPS ...])
function(vardant_add_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
  vardant_warnings(${target})
endfunction()
