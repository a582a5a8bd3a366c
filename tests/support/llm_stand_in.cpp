/*
 * Registers HTTP routes that imitate chat, Gemini and model-list endpoints for tests. A POST
 * passes through the same stages on both dialects: credential, JSON shape, log, then either the
 * oldest queued reply or the user's text in upper case. A failed check leaves through refuse(), so
 * the request is missing from the request logs and uses up no queued reply. One mutex guards the
 * queues, the model-list bodies and the logs, while the credential kind, key and prefix are only
 * read after construction.
 */
#include "support/llm_stand_in.h"

#include <algorithm>

namespace brindlow::testing {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Changes only the bytes a to z, so multi-byte UTF-8 characters pass through intact: "né" becomes
// "Né".
std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string chat_completion_body(const std::optional<std::string>& content, const std::string& finish_reason,
                                 const std::string& model) {
  // Content starts as JSON null and stays so for nullopt, which a client can tell apart from an
  // empty string.
  OrderedJson message = {{"role", "assistant"}, {"content", nullptr}};
  if (content) message["content"] = *content;
  // The explicit array() keeps the single choice inside a list, since the JSON library otherwise
  // infers object or array from the shape of the braces.
  OrderedJson body = {
      {"id", "chatcmpl-standin"},
      {"object", "chat.completion"},
      {"created", 1700000000},
      {"model", model},
      {"choices", OrderedJson::array({{{"index", 0}, {"message", message}, {"finish_reason", finish_reason}}})},
      {"usage", {{"prompt_tokens", 1}, {"completion_tokens", 1}, {"total_tokens", 2}}},
  };
  return body.dump();
}

std::string gemini_body(const std::string& text, const std::string& finish_reason) {
  OrderedJson body = {
      {"candidates", OrderedJson::array({{{"content", {{"parts", OrderedJson::array({{{"text", text}}})},
                                                       {"role", "model"}}},
                                          {"finishReason", finish_reason},
                                          {"index", 0}}})},
      {"usageMetadata", {{"promptTokenCount", 1}, {"candidatesTokenCount", 1}, {"totalTokenCount", 2}}},
      {"modelVersion", "stand-in"},
  };
  return body.dump();
}

// A prefix test, so "application/json; charset=utf-8" passes; a missing header or a value in other
// letter case fails.
bool is_json_content_type(const RecordedRequest& request) {
  auto type = request.header("content-type");
  return type && type->rfind("application/json", 0) == 0;
}

// Why a Gemini content list would be refused, or nothing.
std::optional<std::string> gemini_content_problem(const OrderedJson& content, const char* where) {
  // The order matters: the content is const, and operator[] on a const object must not be given a
  // missing key, so contains() comes first.
  if (!content.is_object() || !content.contains("parts") || !content["parts"].is_array() ||
      content["parts"].empty())
    return std::string(where) + ": contents.parts must not be empty.";
  for (const auto& part : content["parts"]) {
    if (!part.is_object() || !part.contains("text") || !part["text"].is_string())
      return std::string(where) + ": a part must hold data.";
    // One empty part is enough to refuse the whole content, even when its other parts hold text.
    if (part["text"].get<std::string>().empty())
      return std::string(where) +
             ": Unable to submit request because it has an empty text parameter. Add a value to the parameter "
             "and try again.";
  }
  return std::nullopt;
}

}  // namespace

// The handlers capture this, so the object has to stay at its address for as long as the server
// can call them.
LlmStandIn::LlmStandIn(StandInCredential credential, std::string api_key, std::string prefix)
    : credential_(credential), api_key_(std::move(api_key)), prefix_(std::move(prefix)) {
  server_.handle("POST", prefix_ + "/chat/completions", [this](const RecordedRequest& r) { return answer_chat(r); });
  server_.handle("GET", prefix_ + "/models", [this](const RecordedRequest& r) {
    // Checked before the lock is taken: a refusal locks mutex_ itself, and the mutex is not
    // recursive, so the other order would deadlock.
    if (auto refused = check_credential(r)) return *refused;
    std::lock_guard lock(mutex_);
    return ScriptedReply{200, models_body_};
  });
  server_.handle("GET", "/v1beta/models", [this](const RecordedRequest& r) {
    auto key = r.header("x-goog-api-key");
    // The Gemini routes compare the key whatever credential_ says, so StandInCredential::None does
    // not open them.
    if (!key || *key != api_key_)
      return refuse(400, "API key not valid. Please pass a valid API key.", "INVALID_ARGUMENT");
    std::lock_guard lock(mutex_);
    return ScriptedReply{200, gemini_models_body_};
  });
  for (const char* model : {"gemini-2.0-flash", "gemini-stand-in"}) {
    // Copied into a string that each handler then captures by value, so every route keeps its own
    // model name after the loop.
    const std::string name = model;
    server_.handle("POST", "/v1beta/models/" + name + ":generateContent",
                   [this, name](const RecordedRequest& r) { return answer_gemini(r, name); });
  }
  // Needs no credential and touches no member, hence the empty capture and no lock.
  server_.handle("GET", "/api/tags", [](const RecordedRequest&) {
    OrderedJson body = {{"models", OrderedJson::array({{{"name", "qwen3:0.6b"},
                                                         {"model", "qwen3:0.6b"},
                                                         {"modified_at", "2025-01-01T00:00:00Z"},
                                                         {"size", 522653767},
                                                         {"digest", "7df6b6e09427"},
                                                         {"details", {{"format", "gguf"},
                                                                      {"family", "qwen3"},
                                                                      {"families", {"qwen3"}},
                                                                      {"parameter_size", "751.63M"},
                                                                      {"quantization_level", "Q4_K_M"}}}}})}};
    return ScriptedReply{200, body.dump()};
  });
}

std::string LlmStandIn::base_url() const { return server_.url(prefix_); }
// Without the prefix, because the Gemini and tags routes are registered outside it.
std::string LlmStandIn::root_url() const { return server_.url(""); }

void LlmStandIn::queue_chat_content(std::optional<std::string> content, std::string finish_reason) {
  std::lock_guard lock(mutex_);
  // The body is built now, before any request exists, so a queued answer names the model "queued"
  // rather than the one requested. Text and raw replies share this queue and come out in the order
  // they were added.
  chat_queue_.push_back({200, chat_completion_body(content, finish_reason, "queued")});
}
void LlmStandIn::queue_chat_raw(int status, std::string body) {
  std::lock_guard lock(mutex_);
  // Neither status nor body is checked, so a test can script error statuses or malformed JSON.
  chat_queue_.push_back({status, std::move(body)});
}
void LlmStandIn::queue_gemini_text(std::string text, std::string finish_reason) {
  std::lock_guard lock(mutex_);
  gemini_queue_.push_back({200, gemini_body(text, finish_reason)});
}
void LlmStandIn::queue_gemini_raw(int status, std::string body) {
  std::lock_guard lock(mutex_);
  gemini_queue_.push_back({status, std::move(body)});
}
void LlmStandIn::set_models_body(std::string body) {
  std::lock_guard lock(mutex_);
  // Sent as given with status 200 to later requests; unlike a queued reply it is not used up.
  models_body_ = std::move(body);
}
void LlmStandIn::set_gemini_models_body(std::string body) {
  std::lock_guard lock(mutex_);
  gemini_models_body_ = std::move(body);
}

std::vector<StandInChatRequest> LlmStandIn::chat_requests() const {
  // Returns a copy made under the lock, so a test can walk it while handlers go on appending.
  std::lock_guard lock(mutex_);
  return chat_requests_;
}
std::vector<StandInChatRequest> LlmStandIn::gemini_requests() const {
  std::lock_guard lock(mutex_);
  return gemini_requests_;
}
std::vector<std::string> LlmStandIn::refusals() const {
  std::lock_guard lock(mutex_);
  return refusals_;
}

// Takes mutex_ itself, so callers must not hold it. The status appears both as the HTTP status and
// as the error's code: a 401 reply carries "code": 401.
ScriptedReply LlmStandIn::refuse(int status, const std::string& message, const std::string& type) {
  {
    std::lock_guard lock(mutex_);
    refusals_.push_back(message);
  }
  OrderedJson body = {{"error", {{"message", message}, {"type", type}, {"code", status}}}};
  return {status, body.dump()};
}

// An empty result means the request may go on; otherwise the reply is ready to send and its reason
// already logged.
std::optional<ScriptedReply> LlmStandIn::check_credential(const RecordedRequest& request) {
  switch (credential_) {
    case StandInCredential::None:
      return std::nullopt;
    case StandInCredential::Bearer: {
      auto value = request.header("authorization");
      if (!value) return refuse(401, "You didn't provide an API key.", "invalid_request_error");
      // The whole value must match, including the capital B and the single space.
      if (*value != "Bearer " + api_key_) return refuse(401, "Incorrect API key provided.", "invalid_request_error");
      return std::nullopt;
    }
    case StandInCredential::Anthropic: {
      auto key = request.header("x-api-key");
      // The key is judged before the version header: a wrong key gives 401 even if the version is
      // missing too, and a right key without a version gives 400. The version's value is not
      // examined.
      if (!key || *key != api_key_) return refuse(401, "invalid x-api-key", "authentication_error");
      if (!request.header("anthropic-version"))
        return refuse(400, "anthropic-version: header is required", "invalid_request_error");
      return std::nullopt;
    }
  }
  return std::nullopt;
}

ScriptedReply LlmStandIn::answer_chat(const RecordedRequest& request) {
  if (auto refused = check_credential(request)) return *refused;
  if (!is_json_content_type(request))
    return refuse(400, "Content-Type must be application/json", "invalid_request_error");
  OrderedJson body;
  try {
    body = OrderedJson::parse(request.body);
  } catch (const std::exception&) {
    return refuse(400, "We could not parse the JSON body of your request.", "invalid_request_error");
  }
  // Each contains() precedes its operator[], which on this non-const body would insert a null
  // member and so alter what is logged.
  if (!body.is_object() || !body.contains("model") || !body["model"].is_string())
    return refuse(400, "you must provide a model parameter", "invalid_request_error");
  if (!body.contains("messages") || !body["messages"].is_array() || body["messages"].empty())
    return refuse(400, "'messages' must contain at least one message", "invalid_request_error");
  // Each user message overwrites the one before, so the last is echoed: user "a", assistant "b",
  // user "c" gives "C". With no user message the echo is an empty string.
  std::string user_text;
  for (const auto& message : body["messages"]) {
    // Content has to be a plain string; a list of content parts is refused.
    if (!message.is_object() || !message.contains("role") || !message["role"].is_string() ||
        !message.contains("content") || !message["content"].is_string())
      return refuse(400, "each message needs a string role and content", "invalid_request_error");
    const std::string role = message["role"].get<std::string>();
    if (role != "system" && role != "user" && role != "assistant")
      return refuse(400, "invalid role: " + role, "invalid_request_error");
    if (role == "user") user_text = message["content"].get<std::string>();
  }
  if (body.contains("response_format")) {
    const auto& format = body["response_format"];
    // is_object() comes first because value() throws on anything else. Name and schema need only
    // be present: the schema is not applied to the answer.
    if (!format.is_object() || format.value("type", "") != "json_schema" || !format.contains("json_schema") ||
        !format["json_schema"].is_object() || !format["json_schema"].contains("name") ||
        !format["json_schema"].contains("schema"))
      return refuse(400, "Invalid response_format", "invalid_request_error");
  }
  {
    // Logging and taking the reply happen under one lock, so with concurrent requests the log
    // order matches the order in which queued replies are handed out.
    std::lock_guard lock(mutex_);
    chat_requests_.push_back({request, body});
    if (!chat_queue_.empty()) {
      // Copied out before the erase, which would invalidate a reference to the front element.
      ScriptedReply reply = chat_queue_.front();
      chat_queue_.erase(chat_queue_.begin());
      return reply;
    }
  }
  return {200, chat_completion_body(upper_ascii(user_text), "stop", body["model"].get<std::string>())};
}

ScriptedReply LlmStandIn::answer_gemini(const RecordedRequest& request, const std::string& model) {
  (void)model;
  auto key = request.header("x-goog-api-key");
  if (!key || *key != api_key_)
    return refuse(400, "API key not valid. Please pass a valid API key.", "INVALID_ARGUMENT");
  OrderedJson body;
  try {
    body = OrderedJson::parse(request.body);
  } catch (const std::exception&) {
    return refuse(400, "Invalid JSON payload received.", "INVALID_ARGUMENT");
  }
  if (!body.is_object() || !body.contains("contents") || !body["contents"].is_array() || body["contents"].empty())
    return refuse(400, "* GenerateContentRequest.contents: contents is not specified", "INVALID_ARGUMENT");
  // The first faulty content decides the error text, and later ones are not looked at.
  for (const auto& content : body["contents"])
    if (auto problem = gemini_content_problem(content, "contents")) return refuse(400, *problem, "INVALID_ARGUMENT");
  if (body.contains("systemInstruction")) {
    if (auto problem = gemini_content_problem(body["systemInstruction"], "systemInstruction"))
      return refuse(400, *problem, "INVALID_ARGUMENT");
  }
  // The checks above guarantee that these indexes exist and that the text is a non-empty string.
  // Only the first part of the first content is echoed: parts "hi" and "there" give "HI", unlike
  // chat, where the last user message counts.
  std::string user_text = body["contents"][0]["parts"][0]["text"].get<std::string>();
  {
    // Same pairing of log and queue as in answer_chat, but on the Gemini lists, so replies queued
    // for one dialect never answer the other.
    std::lock_guard lock(mutex_);
    gemini_requests_.push_back({request, body});
    if (!gemini_queue_.empty()) {
      ScriptedReply reply = gemini_queue_.front();
      gemini_queue_.erase(gemini_queue_.begin());
      return reply;
    }
  }
  return {200, gemini_body(upper_ascii(user_text), "STOP")};
}

}  // namespace brindlow::testing
