#pragma once
// What every language-model client shares, the one in llm_client.h and the
// provider of its own dialect (gemini_client.h): where the requests go that
// no provider record names, the limits each request keeps, and the forms in
// which a reply's failure and a URL may reach a log.
//
// Thread-safety: the endpoints are read and set under a lock of their own;
// everything else is constant or pure.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brindlow::llm {

// Where the requests go that no provider record names. Process-wide, set once
// at start-up (or by a test pointing them at a stand-in server).
struct LlmEndpoints {
  // Sent as "Referer" and inside "User-Agent".
  std::string website_url = "https://brindlow.app";
  // The base before "/v1beta/models".
  std::string gemini_api_base = "https://generativelanguage.googleapis.com";
};
LlmEndpoints llm_endpoints();
void set_llm_endpoints(LlmEndpoints endpoints);

inline constexpr std::chrono::seconds CLIENT_TIMEOUT{30};
inline constexpr std::chrono::seconds GEMINI_GENERATE_TIMEOUT{60};
inline constexpr const char* ANTHROPIC_VERSION = "2023-06-01";
inline constexpr const char* STOP_SEQUENCE = "<|im_end|>";
inline constexpr const char* STRUCTURED_OUTPUT_SCHEMA_NAME = "transcription_output";
// The reply length every chat request asks for.
inline constexpr int MAX_TOKENS = 500;
// A token is a few bytes of text; a reply longer than this many bytes per
// asked token is a service that ignored the limit, not a rewrite.
inline constexpr std::size_t MAX_REPLY_BYTES_PER_TOKEN = 32;
inline constexpr std::size_t MAX_REPLY_TEXT_BYTES = MAX_TOKENS * MAX_REPLY_BYTES_PER_TOKEN;
// Some services list hundreds of models with their descriptions.
inline constexpr std::size_t MODEL_LIST_MAX_BYTES = 16 * 1024 * 1024;

// What a JSON reader's failure says without quoting the text it read (a
// reply holds dictated text, which must not reach logs or messages):
// "expected value at line 1 column 2".
std::string json_failure_description(const nlohmann::json::exception& failure);

// A URL as it may appear in a log line: without its query and fragment,
// which may carry a key.
std::string loggable_url(std::string_view url);

}  // namespace brindlow::llm
