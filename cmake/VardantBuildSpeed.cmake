# Build speed: shared precompiled headers, lighter debug information for test
# and tool code, and a faster linker.
#
# A precompiled header is valid only for compiles with the same code-generation
# flags as the compile that made it (position-independent code, optimisation,
# debug level, sanitizer). So each kind of target reuses the header of an owner
# target that has exactly its flags:
#   vardant_pch_client    static libraries of the program that link vardant_core
#                         (-fPIC through Qt6::Core)
#   vardant_pch_test_lib  static libraries under tests/ and tools/ (-fPIC, test flags)
#   vardant_pch_tool_exe  other executables under tests/ and tools/ (-fPIE, test flags)
#   vardant_pch_test_exe  GoogleTest programs, with GoogleTest's headers and defines
# A compile whose flags do not match is refused by -Winvalid-pch, an error under
# VARDANT_WERROR, so a mismatch shows up in CI instead of silently costing time.
# A target with flags of its own opts out with the property VARDANT_NO_PCH.
#
# ccache caches compiles that use a precompiled header only with the
# sloppiness the root CMakeLists.txt sets on its launcher.

option(VARDANT_PCH "Use shared precompiled headers" ON)

include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=gold" VARDANT_HAVE_GOLD)
if(VARDANT_HAVE_GOLD)
  add_link_options(-fuse-ld=gold)
endif()

# Disk: a few hundred test programs link most of the program's libraries, and
# each would carry its own copy of their debug information (300 MB a program,
# more than 20 GB a build). Debug sections are written compressed, and outside the
# sanitizer builds the bulk of the debug information stays beside each object
# (.dwo, read by gdb from the build folder). The sanitizers' own symbolizer
# does not read .dwo files, so their builds keep it in the programs, where it
# names the files and lines of a report.
check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" VARDANT_HAVE_COMPRESSED_DEBUG)
if(VARDANT_HAVE_COMPRESSED_DEBUG)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()
option(VARDANT_SPLIT_DWARF "Keep debug information in .dwo files beside the objects" ON)
if(VARDANT_SPLIT_DWARF AND NOT VARDANT_SANITIZE AND VARDANT_HAVE_GOLD)
  include(CheckCXXCompilerFlag)
  check_cxx_compiler_flag(-gsplit-dwarf VARDANT_HAVE_SPLIT_DWARF)
  if(VARDANT_HAVE_SPLIT_DWARF)
    # The compiler adds name tables for an index to split objects; gold turns
    # them into the index instead of copying them into every program, which
    # it can do for DWARF 4 only.
    add_compile_options("$<$<CONFIG:RelWithDebInfo,Debug>:-gsplit-dwarf;-gdwarf-4>")
    add_link_options(-Wl,--gdb-index)
  endif()
endif()

set(VARDANT_PCH_STD_HEADERS
  <algorithm> <atomic> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <mutex>
  <optional> <string> <string_view> <thread> <unordered_map> <utility> <variant> <vector>)
set(VARDANT_PCH_CLIENT_HEADERS
  ${VARDANT_PCH_STD_HEADERS} <nlohmann/json.hpp> <fmt/format.h> <spdlog/spdlog.h>)
set(VARDANT_PCH_TEST_HEADERS
  ${VARDANT_PCH_CLIENT_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# Test and tool code is compiled for quick builds and usable debugging, not
# speed: the code under test keeps the build type's flags in its libraries.
function(vardant_test_code_flags target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og -g1>)
endfunction()

# _vardant_pch_owner(name LIBRARY|EXECUTABLE [TEST_CODE] [GTEST])
# An owner has the usage requirements of every library linking vardant_core:
# the same defines and include folders as its consumers.
function(_vardant_pch_owner name kind)
  cmake_parse_arguments(ARG "TEST_CODE;GTEST" "" "" ${ARGN})
  if(kind STREQUAL "EXECUTABLE")
    add_executable(${name} "${CMAKE_SOURCE_DIR}/cmake/pch/owner_main.cpp")
  else()
    add_library(${name} OBJECT "${CMAKE_SOURCE_DIR}/cmake/pch/owner.cpp")
  endif()
  target_link_libraries(${name} PRIVATE vardant_core_headers spdlog::spdlog Qt6::Core Threads::Threads)
  vardant_warnings(${name})
  set(headers ${VARDANT_PCH_CLIENT_HEADERS})
  if(ARG_GTEST)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
    set(headers ${VARDANT_PCH_TEST_HEADERS})
  endif()
  if(ARG_TEST_CODE)
    vardant_test_code_flags(${name})
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

function(vardant_define_client_pch)
  if(VARDANT_PCH)
    _vardant_pch_owner(vardant_pch_client LIBRARY)
  endif()
endfunction()

function(vardant_define_test_pch)
  if(VARDANT_PCH)
    _vardant_pch_owner(vardant_pch_test_lib LIBRARY TEST_CODE)
    _vardant_pch_owner(vardant_pch_tool_exe EXECUTABLE TEST_CODE)
    _vardant_pch_owner(vardant_pch_test_exe EXECUTABLE TEST_CODE GTEST)
  endif()
endfunction()

# A library of the program: reuse the client header when it links vardant_core
# (the platform libraries stand below core and do not).
function(vardant_use_client_pch target)
  if(NOT VARDANT_PCH OR NOT TARGET vardant_pch_client)
    return()
  endif()
  if(target MATCHES "^vardant_platform")
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM vardant_pch_client)
endfunction()

function(_vardant_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _vardant_targets_below("${sub}" sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Every target under a folder of test or tool code: test flags, and the test
# header of the owner of its kind. Benchmarks keep optimised code and only get
# lighter debug information.
function(vardant_apply_test_code_settings dir)
  _vardant_targets_below("${dir}" targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "^vardant_pch_")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    vardant_test_code_flags(${target})
    get_target_property(no_pch ${target} VARDANT_NO_PCH)
    if(no_pch OR NOT VARDANT_PCH OR NOT TARGET vardant_pch_test_exe)
      continue()
    endif()
    get_target_property(uses_gtest ${target} VARDANT_USES_GTEST)
    if(type STREQUAL "EXECUTABLE" AND uses_gtest)
      target_precompile_headers(${target} REUSE_FROM vardant_pch_test_exe)
    elseif(type STREQUAL "EXECUTABLE")
      target_precompile_headers(${target} REUSE_FROM vardant_pch_tool_exe)
    else()
      target_precompile_headers(${target} REUSE_FROM vardant_pch_test_lib)
    endif()
  endforeach()
endfunction()

function(vardant_apply_bench_settings dir)
  _vardant_targets_below("${dir}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
    endif()
  endforeach()
endfunction()
