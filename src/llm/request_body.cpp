#include "llm/request_body.h"

#include <optional>

#include "common/unicode.h"

namespace brindlow::llm {
namespace {

// The path of the first string that is not UTF-8, "" naming the body itself.
std::optional<std::string> first_invalid_text(const nlohmann::ordered_json& value, const std::string& where) {
  if (value.is_string()) {
    if (unicode::is_valid_utf8(value.get_ref<const std::string&>())) return std::nullopt;
    return where;
  }
  if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto found = first_invalid_text(value[i], where + "[" + std::to_string(i) + "]")) return found;
    }
    return std::nullopt;
  }
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      // A name that is not UTF-8 cannot be shown either: it is marked.
      if (!unicode::is_valid_utf8(key)) return where.empty() ? std::string("<name>") : where + ".<name>";
      if (auto found = first_invalid_text(member, where.empty() ? key : where + "." + key)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> json_request_body(const nlohmann::ordered_json& body) {
  if (auto where = first_invalid_text(body, "")) {
    return err("the request's " + (where->empty() ? std::string("body") : "`" + *where + "`") +
               " is not valid UTF-8");
  }
  return body.dump();
}

}  // namespace brindlow::llm
