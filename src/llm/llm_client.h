#pragma once
// The one way the application asks a language model for text: a system
// prompt and a user text sent to the configured provider, the reply cleaned
// of reasoning traces. Every provider but "gemini" speaks the
// OpenAI-compatible chat-completion dialect at its own base URL; "gemini"
// goes through gemini_client.h. The same module lists a provider's models.
//
// Each call builds its own client and sends exactly one request; nothing is
// kept between calls, nothing is retried. Calls block the calling thread
// (run them on the asynchronous runtime) and may run concurrently.
//
// Errors are message texts that name the failed step and, for an HTTP
// status outside 2xx, carry the status as "401 Unauthorized" so callers can
// search it, followed by a redacted excerpt of the body (provider_reply.h):
// never the request's text, never the key. A reply text longer than
// MAX_REPLY_TEXT_BYTES is refused: "API response too long: N bytes for at
// most 500 tokens". An empty reply is not an error: success without text.
//
// Log target: "brindlow_app_lib::llm::llm_client". URLs are logged without
// their query string; keys are never logged.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/http/client.h"
#include "common/result.h"
#include "llm/provider_reply.h"
#include "llm/service_defaults.h"
#include "settings/post_processing.h"

namespace brindlow::llm {

// The default headers and time-out every request of a client carries.
struct LlmHttpClient {
  std::vector<http::Header> default_headers;
  std::chrono::milliseconds timeout{CLIENT_TIMEOUT};

  // The request with the default headers put before its own, its reply read
  // within the bounds of provider_reply.h.
  Result<ProviderReply> send(http::Request request, std::size_t max_body_bytes = REPLY_BODY_MAX_BYTES) const;
};

// Identification headers plus the credential: "x-api-key" and
// "anthropic-version" for "anthropic", "Authorization: Bearer <key>" for the
// others, nothing for an empty key. A key that cannot be a header value
// fails here, before any request: "Invalid API key header value: ..." or
// "Invalid authorization header value: ...".
Result<LlmHttpClient> create_client(std::string_view provider_id, std::string_view api_key);

// Success with the cleaned reply, success without text when the provider
// gave nothing usable (no choice, no content, a reply cut at the length
// limit, or nothing left after cleaning), or the error message.
using ChatOutcome = Result<std::optional<std::string>>;

// `json_schema` asks an OpenAI-compatible service for structured output; the
// reply text is then returned unparsed. Ignored for "gemini".
ChatOutcome send_chat_completion_with_schema(const settings::PostProcessProvider& provider, std::string api_key,
                                             const std::string& model,
                                             const std::optional<std::string>& system_prompt,
                                             std::string user_content,
                                             const std::optional<nlohmann::json>& json_schema);

// The request body, members in the order the services expect; exposed for
// tests of the wire shape. Error: a text that is not UTF-8 (request_body.h).
Result<std::string> chat_completion_request_body(std::string_view provider_id, std::string_view model,
                                         const std::optional<std::string>& system_prompt,
                                         std::string_view user_content,
                                         const std::optional<nlohmann::json>& json_schema);

// Trimmed; every closed "<think>...</think>" block removed, and an unclosed
// "<think>" cuts the rest; trimmed again.
std::string strip_reasoning_artifacts(std::string_view text);

// "<base_url without trailing slashes>/models", or the Gemini list for
// "gemini". The list keeps the provider's order and duplicates.
Result<std::vector<std::string>> fetch_models(const settings::PostProcessProvider& provider, std::string api_key);

}  // namespace brindlow::llm
