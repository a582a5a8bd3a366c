#pragma once
// Checks a catalogue description against the JSON its type really writes
// and reads: the description is a claim about the wire, and this is where
// the claim meets the writers and readers.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "common/catalogue/catalogue.h"

namespace brindlow::testing {

// Where `value` departs from `type`: keys out of order or missing (only
// optional fields may be absent), null where the type is not nullable, a
// text that names no variant, an integer outside its width, a value of the
// wrong kind; nested records through their registry entries. Empty when it
// conforms. Each text starts with the path of the value ("$.field[0]").
std::vector<std::string> conformance_errors(const catalogue::TypeRegistry& registry,
                                            const catalogue::TypeDescription& type,
                                            const nlohmann::ordered_json& value);

// A value of `type` that exercises every field: lists and maps of one
// element, nullables set, integers at the maximum of their width, the last
// variant of each enumeration, every optional field present.
nlohmann::ordered_json generate_document(const catalogue::TypeRegistry& registry,
                                         const catalogue::TypeDescription& type);

// How much a registry describes; placeholders are not counted.
struct TypeCounts {
  std::size_t records = 0;
  std::size_t fields = 0;
  std::size_t enumerations = 0;
  std::size_t variants = 0;
  std::size_t placeholders = 0;
};
TypeCounts count_types(const catalogue::TypeRegistry& registry);

struct RefusedDocument {
  std::string what;  // "null for `phase`", "`count` one past u8", ...
  nlohmann::ordered_json document;
};

// Copies of `document` (a record generated for `type`) that a reader must
// refuse: null in each field that is not nullable (floats aside: null is
// the writers' form of a value that is not finite), each key removed that is
// neither optional nor nullable, each integer field one past its width.
std::vector<RefusedDocument> refused_documents(const catalogue::TypeRegistry& registry,
                                               const catalogue::TypeDescription& type,
                                               const nlohmann::ordered_json& document);

}  // namespace brindlow::testing
