#pragma once
// The JSON library's parser, lexer, serializer and value types, made once in
// the test support library rather than in every test unit: most units parse
// or dump JSON, and each made its own copy of the same code (some 2 CPU-s of
// a unit's compile). Part of the tests' precompiled header; a unit compiled
// without it makes its own copies, as before.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindlow::testing::json_instances {
using TextInput = nlohmann::detail::iterator_input_adapter<std::string::const_iterator>;
using CharInput = nlohmann::detail::iterator_input_adapter<const char*>;
}  // namespace brindlow::testing::json_instances

// The parse of text (std::string or const char*) into either value type,
// with or without a callback. sax_parse_internal is private; an explicit
// instantiation may name it.
#define BRINDLOW_JSON_PARSER_INSTANCES(EXT, J, INPUT)                                                   \
  EXT template class nlohmann::detail::lexer<J, INPUT>;                                                 \
  EXT template class nlohmann::detail::parser<J, INPUT>;                                                \
  EXT template bool nlohmann::detail::parser<J, INPUT>::sax_parse_internal<                            \
      nlohmann::detail::json_sax_dom_parser<J>>(nlohmann::detail::json_sax_dom_parser<J>*);             \
  EXT template bool nlohmann::detail::parser<J, INPUT>::sax_parse_internal<                            \
      nlohmann::detail::json_sax_dom_callback_parser<J>>(nlohmann::detail::json_sax_dom_callback_parser<J>*);

#define BRINDLOW_JSON_INSTANCES(EXT, J)                                                  \
  BRINDLOW_JSON_PARSER_INSTANCES(EXT, J, brindlow::testing::json_instances::TextInput) \
  BRINDLOW_JSON_PARSER_INSTANCES(EXT, J, brindlow::testing::json_instances::CharInput) \
  EXT template class nlohmann::detail::json_sax_dom_parser<J>;                          \
  EXT template class nlohmann::detail::json_sax_dom_callback_parser<J>;                 \
  EXT template class nlohmann::detail::serializer<J>;

// The parser's stack of open containers.
extern template class std::vector<bool>;
extern template class nlohmann::basic_json<>;
extern template class nlohmann::basic_json<nlohmann::ordered_map>;
BRINDLOW_JSON_INSTANCES(extern, nlohmann::json)
BRINDLOW_JSON_INSTANCES(extern, nlohmann::ordered_json)
