#pragma once
// Stand-ins for the language-model services, on the loopback server. They
// check each request the way the real services do and answer in their
// shapes, so a client that works against them speaks the real dialects:
//
//   - OpenAI-compatible: POST <prefix>/chat/completions, GET <prefix>/models,
//     credentials "Authorization: Bearer <key>", or for the Anthropic
//     compatibility layer "x-api-key" plus "anthropic-version";
//   - Gemini: POST /v1beta/models/<model>:generateContent and GET
//     /v1beta/models with "x-goog-api-key"; an empty text part is a 400;
//   - Ollama: GET /api/tags.
//
// A request the real service would refuse gets the service's error status
// and body; the reason is also kept in `refusals()` for the test to show.
//
// Thread-safety: scripting and the logs may be used from any thread.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/loopback_http_server.h"

namespace brindlow::testing {

enum class StandInCredential {
  Bearer,     // "Authorization: Bearer <key>"
  Anthropic,  // "x-api-key: <key>" and "anthropic-version"
  None,       // a local server: no credential asked
};

struct StandInChatRequest {
  RecordedRequest raw;
  nlohmann::ordered_json body;  // as sent, member order kept
};

class LlmStandIn {
 public:
  // `prefix` is the path the OpenAI-compatible routes sit under ("/v1").
  explicit LlmStandIn(StandInCredential credential = StandInCredential::Bearer, std::string api_key = "sk-test",
                      std::string prefix = "/v1");

  // The base URL a provider record names, e.g. "http://127.0.0.1:PORT/v1".
  std::string base_url() const;
  // The host part the Gemini client is pointed at.
  std::string root_url() const;
  LoopbackHttpServer& server() { return server_; }

  // The next chat answers, in order; when none is queued, the user message
  // comes back in upper case.
  void queue_chat_content(std::optional<std::string> content, std::string finish_reason = "stop");
  void queue_chat_raw(int status, std::string body);
  // The Gemini text answers, in order; when none is queued, the user text
  // comes back in upper case.
  void queue_gemini_text(std::string text, std::string finish_reason = "STOP");
  void queue_gemini_raw(int status, std::string body);

  void set_models_body(std::string body);         // GET <prefix>/models
  void set_gemini_models_body(std::string body);  // GET /v1beta/models

  std::vector<StandInChatRequest> chat_requests() const;
  std::vector<StandInChatRequest> gemini_requests() const;
  std::vector<std::string> refusals() const;

 private:
  ScriptedReply answer_chat(const RecordedRequest& request);
  ScriptedReply answer_gemini(const RecordedRequest& request, const std::string& model);
  std::optional<ScriptedReply> check_credential(const RecordedRequest& request);
  ScriptedReply refuse(int status, const std::string& message, const std::string& type);

  StandInCredential credential_;
  std::string api_key_;
  std::string prefix_;
  mutable std::mutex mutex_;
  std::vector<ScriptedReply> chat_queue_;
  std::vector<ScriptedReply> gemini_queue_;
  std::string models_body_ = R"({"object":"list","data":[{"id":"stand-in-small","object":"model"}]})";
  std::string gemini_models_body_ = R"({"models":[{"name":"models/gemini-2.0-flash"}]})";
  std::vector<StandInChatRequest> chat_requests_;
  std::vector<StandInChatRequest> gemini_requests_;
  std::vector<std::string> refusals_;
  LoopbackHttpServer server_;  // last: stops before the state its routes use
};

}  // namespace brindlow::testing
