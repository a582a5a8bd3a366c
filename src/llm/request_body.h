#pragma once
// The one way a JSON request body becomes text. Texts reach a body from
// settings, the page and the person's own words; the JSON writer throws on
// a string that is not UTF-8, so every string (names included) is checked
// first and such a body is refused with a message naming where it was.
//
// Pure functions; any thread.

#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace brindlow::llm {

// The compact text of `body`. Error: "the request's {where} is not valid
// UTF-8", {where} a path such as `model` or `messages[0].content`.
Result<std::string> json_request_body(const nlohmann::ordered_json& body);

}  // namespace brindlow::llm
