#pragma once
// The Gemini dialect: generateContent for one system prompt and one user
// text, and the model list. The host comes from llm_endpoints().
//
// Log target: "brindlow_app_lib::llm::gemini_client".

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace brindlow::llm::gemini_client {

// The reply text trimmed; empty when the reply was cut at the token limit.
// An empty `system_prompt` sends no system instruction (the service refuses
// an empty text part). Errors are the texts without the "Gemini API error: "
// prefix that the caller adds.
Result<std::string> generate_text(std::string_view api_key, std::string_view model, std::string_view system_prompt,
                                  std::string_view user_text);

// The request body, for tests of the wire shape. Error: a text that is not
// UTF-8 (request_body.h).
Result<std::string> generate_content_request_body(std::string_view system_prompt, std::string_view user_text);

// Names with a leading "models/" removed, only those containing "gemini".
Result<std::vector<std::string>> fetch_gemini_models(std::string_view api_key);

}  // namespace brindlow::llm::gemini_client
