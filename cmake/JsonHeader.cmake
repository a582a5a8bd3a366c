# The JSON header's two string-literal operators (_json, _json_pointer) are
# inline functions that call the parser, so every object that sees the header
# (through the precompiled header, every object) instantiates the whole
# parser at its end, whether it parses anything or not: about half of what an
# empty object costs. Nothing here uses the literals, so the build reads a
# copy of the installed header in which they are deleted (a use fails to
# compile and names them); the copy comes first on every include path. Where
# the installed header's text is not the one expected, it is used as it is.
get_target_property(brindlow_json_dirs nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
find_file(BRINDLOW_JSON_HEADER nlohmann/json.hpp HINTS ${brindlow_json_dirs})
# Two variables, not a list: the definitions hold semicolons.
set(brindlow_json_literal_1 [=[inline nlohmann::json operator "" _json(const char* s, std::size_t n)
{
    return nlohmann::json::parse(s, s + n);
}]=])
set(brindlow_json_literal_2 [=[inline nlohmann::json::json_pointer operator "" _json_pointer(const char* s, std::size_t n)
{
    return nlohmann::json::json_pointer(std::string(s, n));
}]=])
set(brindlow_json_copy_dir "${CMAKE_BINARY_DIR}/generated/json-header")
if(BRINDLOW_JSON_HEADER)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${BRINDLOW_JSON_HEADER}")
  file(READ "${BRINDLOW_JSON_HEADER}" brindlow_json_text)
  set(brindlow_json_trimmed TRUE)
  foreach(var IN ITEMS brindlow_json_literal_1 brindlow_json_literal_2)
    set(definition "${${var}}")
    string(FIND "${brindlow_json_text}" "${definition}" at)
    if(at EQUAL -1)
      set(brindlow_json_trimmed FALSE)
    endif()
    # "inline <signature>\n{ body }" becomes "<signature> = delete;".
    string(REGEX REPLACE "^inline ([^\n]*)\n.*" "\\1 = delete;" deleted "${definition}")
    string(REPLACE "${definition}" "${deleted}" brindlow_json_text "${brindlow_json_text}")
  endforeach()
  if(brindlow_json_trimmed)
    # Written only when it changes, so configuring again rebuilds nothing.
    file(MAKE_DIRECTORY "${brindlow_json_copy_dir}/nlohmann")
    file(WRITE "${brindlow_json_copy_dir}/json.hpp.new" "${brindlow_json_text}")
    file(COPY_FILE "${brindlow_json_copy_dir}/json.hpp.new"
         "${brindlow_json_copy_dir}/nlohmann/json.hpp" ONLY_IF_DIFFERENT)
    file(REMOVE "${brindlow_json_copy_dir}/json.hpp.new")
    include_directories(BEFORE SYSTEM "${brindlow_json_copy_dir}")
  else()
    message(STATUS "JSON header ${BRINDLOW_JSON_HEADER}: literal operators not as expected; read as installed")
  endif()
endif()
