# Precompiled headers: the standard library, the JSON library and fmt are
# parsed once per kind of object (product library, test program, benchmark)
# instead of once per source file.
#
# One owner target per kind compiles the header; the others reuse it. The
# compiler takes a precompiled header only when it was made with the same
# position-independence, optimisation on or off, and every macro the owner
# defined; so an owner defines no macro of its own and links only what every
# user links too. -Winvalid-pch turns a header that stops fitting into a
# warning instead of a silent full parse.
#
# The headers reach every source of a user, so a missing #include can go
# unnoticed: configure with -DBRINDLOW_PRECOMPILED_HEADERS=OFF to check.
option(BRINDLOW_PRECOMPILED_HEADERS
       "Parse the common third-party headers once per kind of object" ON)

set(BRINDLOW_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint>
  <filesystem> <functional> <map> <memory> <mutex> <optional> <set>
  <sstream> <string> <string_view> <thread> <unordered_map> <utility>
  <variant> <vector>
  <nlohmann/json.hpp> <fmt/format.h>)

# brindlow_pch_owner(<owner> <kind: library|executable> [LIBS <targets...>]
#                    [HEADERS <extra headers...>])
function(brindlow_pch_owner owner kind)
  if(NOT BRINDLOW_PRECOMPILED_HEADERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
  set(anchor "${CMAKE_CURRENT_BINARY_DIR}/${owner}.cpp")
  if(kind STREQUAL "executable")
    file(CONFIGURE OUTPUT "${anchor}" CONTENT "int main() { return 0; }\n")
    add_executable(${owner} "${anchor}")
  else()
    file(CONFIGURE OUTPUT "${anchor}" CONTENT "// Holds the precompiled header of its kind.\n")
    add_library(${owner} OBJECT "${anchor}")
  endif()
  target_link_libraries(${owner} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${owner} PRIVATE ${BRINDLOW_PCH_HEADERS} ${ARG_HEADERS})
endfunction()

# brindlow_use_pch(<target> <owner>)
function(brindlow_use_pch target owner)
  if(NOT BRINDLOW_PRECOMPILED_HEADERS)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# Product libraries: position-independent, the product's flags.
brindlow_pch_owner(brindlow_pch_library library)
