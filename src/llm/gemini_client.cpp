/*
 * Sends one prompt to the Gemini service and returns the reply text, or lists the models it
 * offers. Both calls check the key as a header value, send a bounded request with redirects off,
 * turn a failed status into a redacted message and then walk the parsed JSON through member().
 * They differ in how they treat a reply of an unexpected shape: generate_text reports an error,
 * while fetch_gemini_models skips what it cannot use and may return an empty list.
 */
#include "llm/gemini_client.h"

#include <nlohmann/json.hpp>

#include "common/http/client.h"
#include "common/log.h"
#include "common/unicode.h"
#include "llm/provider_reply.h"
#include "llm/request_body.h"
#include "llm/service_defaults.h"

namespace brindlow::llm::gemini_client {

namespace {

const logging::Logger LOG("brindlow_app_lib::llm::gemini_client");

using OrderedJson = nlohmann::ordered_json;

constexpr const char* MISSING_TEXT_MESSAGE =
    "Gemini text generation response missing text content (empty candidates or parts)";

std::string models_endpoint() {
  // Trailing slashes are dropped, so that a base ending in "/" does not yield "//v1beta/models".
  std::string base = llm_endpoints().gemini_api_base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/v1beta/models";
}

// Builds {"parts":[{"text":"..."}]}, the shape that the user text and the system instruction
// share.
OrderedJson content_of(std::string_view text) {
  OrderedJson part = OrderedJson::object();
  part["text"] = std::string(text);
  OrderedJson content = OrderedJson::object();
  content["parts"] = OrderedJson::array({std::move(part)});
  return content;
}

// Gives null for a non-object, an absent name and a JSON null alike, so lookups can be chained
// without a type check at each level. The pointer leads into the parsed document and is valid only
// while that document lives unchanged.
const nlohmann::json* member(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(name);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

}  // namespace

Result<std::string> generate_content_request_body(std::string_view system_prompt, std::string_view user_text) {
  OrderedJson body = OrderedJson::object();
  body["contents"] = OrderedJson::array({content_of(user_text)});
  // The service answers 400 to an empty text part, so a request without a
  // system prompt carries no system instruction at all.
  if (!system_prompt.empty()) body["systemInstruction"] = content_of(system_prompt);
  return json_request_body(body);
}

Result<std::string> generate_text(std::string_view api_key, std::string_view model, std::string_view system_prompt,
                                  std::string_view user_text) {
  LOG.debug("Gemini generate_text: model={}, prompt_len={}, text_len={}", model, system_prompt.size(),
            user_text.size());
  // Checked before the request is built, so a key that cannot stand in a header never reaches the
  // network.
  if (!http::is_valid_header_value(api_key)) return err("Invalid API key: failed to parse header value");
  http::Request request;
  request.method = "POST";
  // The method name follows the model after a colon: a model "gemini-x" gives
  // ".../v1beta/models/gemini-x:generateContent".
  request.url = models_endpoint() + "/" + std::string(model) + ":generateContent";
  request.headers = {{"Content-Type", "application/json"}, {"x-goog-api-key", std::string(api_key)}};
  request.timeout = GEMINI_GENERATE_TIMEOUT;
  request.follow_redirects = false;  // the key header would go wherever a redirect points
  auto body = generate_content_request_body(system_prompt, user_text);
  // Fails when a text cannot be written as JSON because it is not UTF-8.
  if (body.is_err()) return err("Invalid request: " + body.error());
  request.body = std::move(body).value();
  auto response = send_bounded(request);
  if (response.is_err()) return err("Gemini text generation request failed: " + response.error());
  if (!response->success()) {
    // An error body may echo the request, so the user's text and the key are handed over for
    // redaction before the excerpt enters the message.
    return err("Gemini API error (" + http::status_text(response->status) + "): " +
               redacted_excerpt(response->body, Redaction{{user_text}, {api_key}}));
  }
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(response->body);
  } catch (const nlohmann::json::exception& e) {
    return err(std::string("Failed to parse Gemini response: error decoding response body: ") + json_failure_description(e));
  }
  // Valid JSON can still be a list or a bare string; this gives it a decoding error instead of the
  // message about missing text.
  if (!parsed.is_object()) return err("Failed to parse Gemini response: error decoding response body: expected an object");
  const nlohmann::json* candidates = member(parsed, "candidates");
  // The emptiness test has to precede the [0] below, which would read past the end of an empty
  // array.
  if (!candidates || !candidates->is_array() || candidates->empty()) return err(MISSING_TEXT_MESSAGE);
  const nlohmann::json& first = (*candidates)[0];
  // Cut at the token limit: an unfinished rewrite, so no text.
  if (const nlohmann::json* reason = member(first, "finishReason");
      reason && reason->is_string() && reason->get<std::string>() == "MAX_TOKENS") {
    // A success with empty text, not an error. The test comes before the content checks because a
    // reply cut this early may carry no parts, which would otherwise be reported as missing text.
    return std::string();
  }
  const nlohmann::json* content = member(first, "content");
  const nlohmann::json* parts = content ? member(*content, "parts") : nullptr;
  if (!parts || !parts->is_array() || parts->empty()) return err(MISSING_TEXT_MESSAGE);
  const nlohmann::json* text = member((*parts)[0], "text");
  if (!text || !text->is_string()) return err(MISSING_TEXT_MESSAGE);
  const std::string value = text->get<std::string>();
  LOG.debug("Gemini text generation result length: {}", value.size());
  // The request asks for no limit of its own; one as long as the chat
  // dialect's keeps a runaway reply from being pasted and stored.
  if (value.size() > MAX_REPLY_TEXT_BYTES) {
    // Counted in bytes and before trimming, so surrounding white space counts towards the limit.
    return err("Gemini text generation response too long: " + std::to_string(value.size()) + " bytes");
  }
  return std::string(unicode::trim_white_space(value));
}

Result<std::vector<std::string>> fetch_gemini_models(std::string_view api_key) {
  if (!http::is_valid_header_value(api_key)) return err("Failed to fetch Gemini models: failed to parse header value");
  http::Request request;
  request.method = "GET";
  request.url = models_endpoint();
  request.headers = {{"x-goog-api-key", std::string(api_key)}};
  // The list has no limit of its own; one as long as a chat request keeps a
  // silent server from holding the settings page.
  request.timeout = CLIENT_TIMEOUT;
  request.follow_redirects = false;
  // The list has a size limit of its own, passed in place of the default that generate_text uses.
  auto response = send_bounded(request, MODEL_LIST_MAX_BYTES);
  if (response.is_err()) return err("Failed to fetch Gemini models: " + response.error());
  if (!response->success()) {
    // No user text was sent here, so the key is the one thing to redact.
    return err("Gemini model list request failed (" + http::status_text(response->status) + "): " +
               redacted_excerpt(response->body, Redaction{{}, {api_key}}));
  }
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(response->body);
  } catch (const nlohmann::json::exception& e) {
    return err(std::string("Failed to parse Gemini response: error decoding response body: ") + json_failure_description(e));
  }
  std::vector<std::string> models;
  const nlohmann::json* list = member(parsed, "models");
  // A reply without a "models" array counts as no models, not as a failure.
  if (!list || !list->is_array()) return models;
  for (const auto& element : *list) {
    const nlohmann::json* name = member(element, "name");
    // One malformed entry is passed over, and the rest of the list is still used.
    if (!name || !name->is_string()) continue;
    std::string value = name->get<std::string>();
    // "models/gemini-pro" loses its first 7 characters and is kept as "gemini-pro";
    // "models/embedding-001" becomes "embedding-001" and is left out below. The match is
    // case-sensitive.
    if (value.rfind("models/", 0) == 0) value.erase(0, 7);
    if (value.find("gemini") != std::string::npos) models.push_back(std::move(value));
  }
  return models;
}

}  // namespace brindlow::llm::gemini_client
