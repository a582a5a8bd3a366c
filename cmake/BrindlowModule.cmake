# brindlow_module(<target> DEPS <targets...>)
# Declares the library of the calling folder: every .cpp under it (recursively)
# is compiled in, and the folder's parent is the include root, so code includes
# "common/result.h" or "parakeet/model.h".
function(brindlow_module target)
  cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${target} STATIC ${sources})
  if(ARG_INCLUDE_ROOT)
    target_include_directories(${target} PUBLIC "${ARG_INCLUDE_ROOT}")
  else()
    get_filename_component(root "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
    target_include_directories(${target} PUBLIC "${root}")
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  brindlow_use_pch(${target} brindlow_pch_library)
endfunction()

# brindlow_glue_code(<target>)
# The code that runs once per click or per start-up (the command bodies and
# their declarations, the composition) is compiled at -O1: nobody can see the
# difference when it runs, and the template-heavy declarations cost a quarter
# less to compile. The precompiled header made at -O2 still fits.
function(brindlow_glue_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
endfunction()
