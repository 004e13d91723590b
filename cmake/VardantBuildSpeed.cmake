# Build speed: unity batches, lighter debug information for test and tool
# code, a faster linker and a lighter moc.
#
# Most source files are short and parse the same Qt, JSON and logging headers,
# so each library compiles its files in batches of VARDANT_UNITY_BATCH, one
# compiler run a batch (a file that cannot share a batch sets
# SKIP_UNITY_BUILD_INCLUSION, with the reason beside it). ccache finds such
# compiles again from a clone in another folder, which it cannot do for
# compiles that use a precompiled header (the header's own bytes differ from
# folder to folder), so none are used.
#
# A static library needs only the headers of the libraries it links, not the
# libraries themselves: its files compile while those are still being built.

option(VARDANT_UNITY "Compile each target's files in unity batches" ON)
option(VARDANT_MOC_IN_UNITY "Compile moc's output in a target's last unity batch" ON)
set(VARDANT_UNITY_BATCH 16 CACHE STRING "Files per unity batch")
if(VARDANT_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VARDANT_UNITY_BATCH})
endif()
set(CMAKE_OPTIMIZE_DEPENDENCIES ON)

# __FILE__ (in GoogleTest's and the logger's macros) names files relative to
# the checkout, so that a compile gives the same output, and ccache finds it
# again, from a clone in another folder.
add_compile_options("-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")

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

# Test and tool code is compiled for quick builds and usable debugging, not
# speed: the code under test keeps the build type's flags in its libraries.
function(vardant_test_code_flags target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og -g1>)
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

# Every target under a folder of test or tool code gets the test flags.
# Benchmarks keep optimised code and only get lighter debug information.
function(vardant_apply_test_code_settings dir)
  _vardant_targets_below("${dir}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      vardant_test_code_flags(${target})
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

# CMake's own unity files include their sources by absolute path, so their
# text, and with it ccache's direct-mode key, differs from one clone to the
# next, and every lookup from another clone runs the preprocessor (about a
# second a batch). vardant_relocatable_unity() writes the batches itself,
# naming each source relative to the checkout (found through its include
# path): two clones get the same text. It follows CMake's rules: batches of
# UNITY_BUILD_BATCH_SIZE in source order, or one batch per UNITY_GROUP in
# GROUP mode; a source that sets SKIP_UNITY_BUILD_INCLUSION or compile
# properties of its own, is generated or lies outside the checkout compiles
# alone.
function(_vardant_write_unity_batch target index files out)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(content "/* Unity batch ${index} of ${target}: sources relative to the checkout. */\n")
  foreach(file IN LISTS files)
    string(APPEND content "#include \"${file}\"\n")
  endforeach()
  # Further files, named relative to the batch (its folder is
  # <target folder>/CMakeFiles/<target>.dir/Unity).
  foreach(file IN LISTS ARGN)
    string(APPEND content "#include \"../../../${file}\"\n")
  endforeach()
  set(batch "${binary_dir}/CMakeFiles/${target}.dir/Unity/batch_${index}.cxx")
  file(CONFIGURE OUTPUT "${batch}" CONTENT "${content}" @ONLY)
  set(${out} "${batch}" PARENT_SCOPE)
endfunction()

function(vardant_relocatable_unity target)
  get_target_property(unity ${target} UNITY_BUILD)
  get_target_property(type ${target} TYPE)
  if(NOT unity OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY)$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(mode ${target} UNITY_BUILD_MODE)
  get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
  if(NOT size)
    set(size 8)
  endif()
  set(batched)
  set(group_names)
  set(current)
  set(index 0)
  set(batch_names)
  set(batches)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${path}" NORMALIZE inside)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE generated)
    if(NOT inside OR generated OR NOT EXISTS "${path}")
      continue()
    endif()
    set(alone FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS
                     INCLUDE_DIRECTORIES GENERATED)
      get_source_file_property(value "${path}" TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    # A source another target of the folder already batched is header-only by
    # now; any other header-only source is none of ours.
    get_source_file_property(header_only "${path}" TARGET_DIRECTORY ${target} HEADER_FILE_ONLY)
    get_source_file_property(ours "${path}" TARGET_DIRECTORY ${target} VARDANT_UNITY_BATCHED)
    if(alone OR (header_only AND NOT ours))
      continue()
    endif()
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
    if(mode STREQUAL "GROUP")
      get_source_file_property(group "${path}" TARGET_DIRECTORY ${target} UNITY_GROUP)
      if(NOT group)
        continue()
      endif()
      list(APPEND batched "${path}")
      string(MAKE_C_IDENTIFIER "${group}" group)
      if(NOT group IN_LIST group_names)
        list(APPEND group_names "${group}")
      endif()
      list(APPEND group_${group} "${relative}")
    else()
      list(APPEND batched "${path}")
      list(APPEND current "${relative}")
      list(LENGTH current count)
      if(count EQUAL size)
        list(APPEND batch_names ${index})
        set(files_of_${index} "${current}")
        math(EXPR index "${index} + 1")
        set(current)
      endif()
    endif()
  endforeach()
  if(current)
    list(APPEND batch_names ${index})
    set(files_of_${index} "${current}")
  endif()
  foreach(group IN LISTS group_names)
    list(APPEND batch_names ${group})
    set(files_of_${group} "${group_${group}}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  if(NOT batched)
    return()
  endif()
  # moc's output for the target's classes (mocs_compilation.cpp, which the
  # automatic moc makes before any file of the target compiles) goes into the
  # last batch, which has read Qt's headers already, instead of compiling on
  # its own and reading them again. Each batch is written once, so a batch
  # whose text is unchanged keeps its time through a new configure.
  get_target_property(automoc ${target} AUTOMOC)
  get_target_property(autogen_dir ${target} AUTOGEN_BUILD_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(mocs)
  if(automoc AND NOT autogen_dir AND VARDANT_MOC_IN_UNITY)
    set(mocs "${target}_autogen/mocs_compilation.cpp")
    set_source_files_properties("${binary_dir}/${mocs}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY
                                ON)
  endif()
  list(GET batch_names -1 last)
  foreach(name IN LISTS batch_names)
    set(extra)
    if(name STREQUAL last)
      set(extra ${mocs})
    endif()
    _vardant_write_unity_batch(${target} ${name} "${files_of_${name}}" batch ${extra})
    list(APPEND batches "${batch}")
  endforeach()
  set_source_files_properties(${batched} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON
                              VARDANT_UNITY_BATCHED ON)
  target_sources(${target} PRIVATE ${batches})
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
endfunction()

# Every target below `dir`.
function(vardant_apply_relocatable_unity dir)
  if(NOT VARDANT_UNITY)
    return()
  endif()
  _vardant_targets_below("${dir}" targets)
  foreach(target IN LISTS targets)
    vardant_relocatable_unity(${target})
  endforeach()
endfunction()

# vardant_automoc(target): the target's moc runs as CMake's AUTOMOC runs them,
# through moc_own_includes.sh, which hands moc this project's include folders
# only, unless a file's output needs what moc learns from Qt's headers (the
# reasons and that test in the script).
option(VARDANT_MOC_OWN_INCLUDES "Run moc with the project's include folders only" ON)
function(vardant_automoc target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  if(NOT VARDANT_MOC_OWN_INCLUDES)
    return()
  endif()
  set(wrapper "${CMAKE_BINARY_DIR}/moc_own_includes.sh")
  get_property(made GLOBAL PROPERTY VARDANT_MOC_WRAPPER_MADE)
  if(NOT made)
    get_target_property(VARDANT_REAL_MOC Qt6::moc LOCATION)
    # Qt's automatic moc runs again when its moc is newer than its output;
    # here that is this script, which a new moc (its time in the text) makes anew.
    file(TIMESTAMP "${VARDANT_REAL_MOC}" VARDANT_REAL_MOC_STAMP "%Y-%m-%dT%H:%M:%S" UTC)
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VARDANT_REAL_MOC}")
    configure_file("${CMAKE_SOURCE_DIR}/cmake/moc_own_includes.sh.in" "${wrapper}" @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
    set_property(GLOBAL PROPERTY VARDANT_MOC_WRAPPER_MADE TRUE)
  endif()
  set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${wrapper}")
endfunction()
