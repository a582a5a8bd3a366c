# brindlow_module(<target> DEPS <targets...>)
# Declares the library of the calling folder: every .cpp under it (recursively)
# is compiled in, and the folder's parent is the include root, so code includes
# "common/result.h" or "speech/parakeet/ort_runtime.h".
function(brindlow_module target)
  cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${target} STATIC)
  if(ARG_INCLUDE_ROOT)
    set(root "${ARG_INCLUDE_ROOT}")
  else()
    get_filename_component(root "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
  endif()
  target_include_directories(${target} PUBLIC "${root}")
  set_target_properties(${target} PROPERTIES BRINDLOW_INCLUDE_ROOT "${root}")
  brindlow_module_sources(${target} ${sources})
  # The folder's CMakeLists.txt may still give a file a property of its own
  # (a definition, SKIP_UNITY_BUILD_INCLUSION), so the units are written once
  # it has been read.
  # (A deferred call reads its arguments when it runs, so the name is
  # written into it now.)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL brindlow_write_units ${target})")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  brindlow_use_pch(${target} brindlow_pch_library)
endfunction()

# brindlow_module_sources(<target> <sources...>)
# Adds sources under the module's include root to its units.
function(brindlow_module_sources target)
  set_property(TARGET ${target} APPEND PROPERTY BRINDLOW_UNIT_SOURCES ${ARGN})
endfunction()

# Product sources are compiled several to a unit. With the headers
# precompiled, most of an object's cost is the code the compiler makes for
# the templates and inline members its file shares with its neighbours (the
# JSON types, the settings record, the catalogue's descriptions, the
# logger): a unit makes that code once for all its files.
#
# As with the test units, each file is included by its path under the
# module's include root, never by an absolute path, so a second checkout of
# the same commit still hits the compiler cache. Every file names its
# logger LOG in its own anonymous namespace; inside a unit that name is made
# the file's own by a macro, while the logger's target (the string the file
# gives it) stays the file's. Files with the same options of their own (the
# glue code's -O1 below) share units that carry those options; a file with a
# definition of its own, a C file, or one marked SKIP_UNITY_BUILD_INCLUSION
# is compiled alone. -DBRINDLOW_UNITY_BATCH=1 compiles every file alone.
#
# Names a file keeps to itself (anonymous namespace, static) must differ
# from those of the other files of its library: two equal ones fail to
# compile, and two overloads of one name would let a call pick the other
# file's.
set(BRINDLOW_UNITY_BATCH 8 CACHE STRING "Product source files per unit")
# A unit's cost grows with the code it holds, so a unit is also closed once
# its files hold about this many KiB of source: one large unit would hold
# up a build on many cores and be the one a small edit recompiles. A
# folder whose code costs more per byte (the command declarations) sets a
# budget of its own on its library:
#   set_property(TARGET <library> PROPERTY BRINDLOW_UNITY_BUDGET <KiB>)
set(BRINDLOW_UNITY_BUDGET 128 CACHE STRING "Most KiB of product source in one unit")

# brindlow_unit_files(<out_var> <name> <root> <batch> <budget_kib> <own_loggers> <files...>)
# Writes the units that compile <files> together, units/<name>_<i>.cpp in
# the current binary folder, and answers their paths: as few units as
# <batch> files and <budget_kib> KiB of source a unit allow, filled evenly
# by size in the files' order (a unit of one small left-over file would
# share nothing). Each file is included by its path under <root>, never by
# an absolute path, which would be part of the unit's text and so of its
# compiler-cache key. With <own_loggers> true, each file's LOG is given a
# name of its own inside the unit.
function(brindlow_unit_files out_var name root batch budget own_loggers)
  set(members ${ARGN})
  set(units "")
  list(LENGTH members n)
  if(n EQUAL 0)
    set(${out_var} "" PARENT_SCOPE)
    return()
  endif()
  set(total 0)
  foreach(src IN LISTS members)
    file(SIZE "${src}" size)
    set(size_of_${src} ${size})
    math(EXPR total "${total} + ${size}")
  endforeach()
  math(EXPR by_count "(${n} + ${batch} - 1) / ${batch}")
  math(EXPR by_size "(${total} + ${budget} * 1024 - 1) / (${budget} * 1024)")
  set(n_units ${by_count})
  if(by_size GREATER n_units)
    set(n_units ${by_size})
  endif()
  if(n_units GREATER n)
    set(n_units ${n})
  endif()
  # A file goes to the next unit when the current one already holds a
  # batch, or when more than half of the file would lie beyond the current
  # unit's even share of the total.
  set(text "")
  set(count 0)
  set(filled 0)
  foreach(src IN LISTS members)
    list(LENGTH units made)
    math(EXPR share "${total} * (${made} + 1) / ${n_units}")
    math(EXPR midpoint "${filled} + ${size_of_${src}} / 2")
    if(count GREATER 0 AND (count GREATER_EQUAL batch OR midpoint GREATER share))
      set(unit "${CMAKE_CURRENT_BINARY_DIR}/units/${name}_${made}.cpp")
      file(CONFIGURE OUTPUT "${unit}" CONTENT "${text}" @ONLY)
      list(APPEND units "${unit}")
      set(text "")
      set(count 0)
    endif()
    file(RELATIVE_PATH rel "${root}" "${src}")
    if(own_loggers)
      string(MAKE_C_IDENTIFIER "${rel}" id)
      string(APPEND text "#define LOG LOG_${id}\n#include \"${rel}\"\n#undef LOG\n")
    else()
      string(APPEND text "#include \"${rel}\"\n")
    endif()
    math(EXPR count "${count} + 1")
    math(EXPR filled "${filled} + ${size_of_${src}}")
  endforeach()
  list(LENGTH units made)
  set(unit "${CMAKE_CURRENT_BINARY_DIR}/units/${name}_${made}.cpp")
  file(CONFIGURE OUTPUT "${unit}" CONTENT "${text}" @ONLY)
  list(APPEND units "${unit}")
  set(${out_var} "${units}" PARENT_SCOPE)
endfunction()

function(brindlow_write_units target)
  get_target_property(sources ${target} BRINDLOW_UNIT_SOURCES)
  get_target_property(root ${target} BRINDLOW_INCLUDE_ROOT)
  if(NOT sources)
    return()
  endif()
  if(BRINDLOW_UNITY_BATCH LESS_EQUAL 1)
    target_sources(${target} PRIVATE ${sources})
    return()
  endif()
  get_target_property(budget ${target} BRINDLOW_UNITY_BUDGET)
  if(NOT budget)
    set(budget ${BRINDLOW_UNITY_BUDGET})
  endif()
  # Each file is alone or in the group of its options.
  set(alone "")
  set(grouped "")
  set(groups "")
  foreach(src IN LISTS sources)
    get_source_file_property(skip "${src}" SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(defs "${src}" COMPILE_DEFINITIONS)
    if(skip OR defs OR NOT src MATCHES "\\.cpp$")
      list(APPEND alone "${src}")
      continue()
    endif()
    get_source_file_property(opts "${src}" COMPILE_OPTIONS)
    if(NOT opts)
      set(opts "")
    endif()
    string(MD5 key "${opts}")
    set(opts_of_${key} "${opts}")
    list(APPEND grouped "${src}")
    set(key_of_${src} "${key}")
    if(NOT "${key}" IN_LIST groups)
      list(APPEND groups "${key}")
    endif()
  endforeach()
  set(files "")
  set(group 0)
  foreach(key IN LISTS groups)
    set(members "")
    foreach(src IN LISTS grouped)
      if("${key_of_${src}}" STREQUAL "${key}")
        list(APPEND members "${src}")
      endif()
    endforeach()
    brindlow_unit_files(units "${target}_${group}" "${root}" ${BRINDLOW_UNITY_BATCH} ${budget} TRUE ${members})
    set(opts "${opts_of_${key}}")
    if(opts)
      set_source_files_properties(${units} PROPERTIES COMPILE_OPTIONS "${opts}")
    endif()
    list(APPEND files ${units})
    math(EXPR group "${group} + 1")
  endforeach()
  target_sources(${target} PRIVATE ${alone} ${files})
endfunction()

# brindlow_glue_code(<target> [ONLY <regex>... | EXCEPT <regex>...])
# The code that runs once per click, per start-up or per dictation record
# (the command bodies and their declarations, the composition, the settings,
# the network clients, the diagnostics) is compiled at -O1: nobody can see
# the difference when it runs, and the template-heavy code costs a quarter
# less to compile. The precompiled header made at -O2 still fits.
# ONLY names the library's files (a regular expression on the path under the
# folder) that are glue, EXCEPT the files that are not; without either the
# whole library is.
function(brindlow_glue_code target)
  cmake_parse_arguments(ARG "" "" "ONLY;EXCEPT" ${ARGN})
  set(level $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
  if(NOT ARG_ONLY AND NOT ARG_EXCEPT)
    target_compile_options(${target} PRIVATE ${level})
    return()
  endif()
  get_target_property(sources ${target} BRINDLOW_UNIT_SOURCES)
  foreach(src IN LISTS sources)
    file(RELATIVE_PATH rel "${CMAKE_CURRENT_SOURCE_DIR}" "${src}")
    set(listed FALSE)
    foreach(pattern IN LISTS ARG_ONLY ARG_EXCEPT)
      if(rel MATCHES "${pattern}")
        set(listed TRUE)
      endif()
    endforeach()
    if((ARG_ONLY AND listed) OR (ARG_EXCEPT AND NOT listed))
      set_property(SOURCE "${src}" APPEND PROPERTY COMPILE_OPTIONS ${level})
    endif()
  endforeach()
endfunction()
