/*
 * Talks to language-model services over HTTP: it asks for one chat completion or for the list of
 * available models. The provider id "gemini" is passed straight to gemini_client; other providers
 * share one OpenAI-compatible path. On that path a client carrying the provider's headers is made
 * for the call, the address is the base URL plus a fixed suffix, and the reply goes through status
 * check, parsing and clean-up in that order. Failures come back as error results with a prefix
 * naming the stage, while a completion without usable text is a success holding nullopt.
 */
#include "llm/llm_client.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "common/log.h"
#include "common/unicode.h"
#include "llm/gemini_client.h"
#include "llm/request_body.h"

namespace brindlow::llm {

namespace {

const logging::Logger LOG("brindlow_app_lib::llm::llm_client");

using OrderedJson = nlohmann::ordered_json;

// The services' own word for a value that is not a header value.
constexpr const char* INVALID_HEADER_DESCRIPTION = "failed to parse header value";

// Lets callers append a path that begins with a slash without doubling it: a base ending in
// "/v1//" becomes "/v1", then "/v1/models". A base of slashes alone becomes empty.
std::string without_trailing_slashes(std::string_view base) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base);
}

// substr clamps the length, so a text shorter than the prefix compares unequal instead of reading
// past its end.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Selects the providers whose request body gets "keep_alive" and "stop". The match is exact and
// case-sensitive, and other providers' bodies leave both members out.
bool uses_local_server_options(std::string_view provider_id) {
  return provider_id == "ollama" || provider_id == "brindlow-llm";
}


}  // namespace

// Puts the client's default headers first and the request's own after them; a repeated name is
// appended, not replaced. The defaults are copied, so the client can send again. A timeout or
// redirect setting made by the caller is overwritten here.
Result<ProviderReply> LlmHttpClient::send(http::Request request, std::size_t max_body_bytes) const {
  std::vector<http::Header> headers = default_headers;
  for (auto& header : request.headers) headers.push_back(std::move(header));
  request.headers = std::move(headers);
  request.timeout = timeout;
  // The credential headers would follow a redirect to whatever host it
  // names; the services answer in place, so a redirect is an answer.
  request.follow_redirects = false;
  return send_bounded(request, max_body_bytes);
}

// Builds the headers once so that send can reuse them. An empty key is allowed and simply adds no
// credential header, which suits a server that needs none. The key is checked before it is added,
// so a bad one gets its own message rather than the general one from the final loop.
Result<LlmHttpClient> create_client(std::string_view provider_id, std::string_view api_key) {
  const LlmEndpoints endpoints = llm_endpoints();
  LlmHttpClient client;
  client.default_headers = {
      {"Content-Type", "application/json"},
      {"Referer", endpoints.website_url},
      {"User-Agent", "Brindlow/1.0 (+" + endpoints.website_url + ")"},
      {"X-Title", "Brindlow"},
  };
  if (!api_key.empty()) {
    if (provider_id == "anthropic") {
      if (!http::is_valid_header_value(api_key))
        return err(std::string("Invalid API key header value: ") + INVALID_HEADER_DESCRIPTION);
      client.default_headers.push_back({"x-api-key", std::string(api_key)});
      client.default_headers.push_back({"anthropic-version", ANTHROPIC_VERSION});
    } else {
      // The whole value is checked with its "Bearer " prefix, since that is exactly what will be
      // sent.
      const std::string value = "Bearer " + std::string(api_key);
      if (!http::is_valid_header_value(value))
        return err(std::string("Invalid authorization header value: ") + INVALID_HEADER_DESCRIPTION);
      client.default_headers.push_back({"Authorization", value});
    }
  }
  // A website address with a control byte is a build mistake, but it would
  // still be refused by the HTTP layer; say so before anything is sent.
  for (const auto& header : client.default_headers) {
    if (!http::is_valid_header_value(header.value))
      return err(std::string("Failed to build HTTP client: invalid value for header ") + header.name);
  }
  client.timeout = CLIENT_TIMEOUT;
  return client;
}

// Builds the body in an ordered object, so members are serialised in the order they are assigned
// here; moving an assignment changes the bytes sent. Optional members are left out altogether
// rather than sent as null.
Result<std::string> chat_completion_request_body(std::string_view provider_id, std::string_view model,
                                         const std::optional<std::string>& system_prompt,
                                         std::string_view user_content,
                                         const std::optional<nlohmann::json>& json_schema) {
  OrderedJson body = OrderedJson::object();
  body["model"] = std::string(model);
  OrderedJson messages = OrderedJson::array();
  // Tests presence, not content: an engaged but empty prompt still produces a system message,
  // placed ahead of the user's.
  if (system_prompt) {
    OrderedJson message = OrderedJson::object();
    message["role"] = "system";
    message["content"] = *system_prompt;
    messages.push_back(std::move(message));
  }
  OrderedJson user = OrderedJson::object();
  user["role"] = "user";
  user["content"] = std::string(user_content);
  messages.push_back(std::move(user));
  body["messages"] = std::move(messages);
  if (json_schema) {
    OrderedJson schema_spec = OrderedJson::object();
    schema_spec["name"] = STRUCTURED_OUTPUT_SCHEMA_NAME;
    schema_spec["strict"] = true;
    // Copied through as the caller built it; a sorted value keeps its order.
    schema_spec["schema"] = OrderedJson::parse(json_schema->dump());
    OrderedJson format = OrderedJson::object();
    format["type"] = "json_schema";
    format["json_schema"] = std::move(schema_spec);
    body["response_format"] = std::move(format);
  }
  const bool local = uses_local_server_options(provider_id);
  if (local) body["keep_alive"] = 300;
  body["max_tokens"] = MAX_TOKENS;
  body["temperature"] = 0.0;
  // These two switches depend on the model name alone, whatever the provider: "qwen/x" matches,
  // while "qwen3:0.6b" does not because the slash is part of the prefix.
  if (starts_with(model, "qwen/")) body["reasoning_format"] = "hidden";
  if (starts_with(model, "openai/gpt-oss-")) body["include_reasoning"] = false;
  if (local) body["stop"] = OrderedJson::array({STOP_SEQUENCE});
  return json_request_body(body);
}

// Removes each reasoning block and trims what is left. Every pass erases at least the opening tag,
// so the loop ends. The result may be empty, which the caller has to handle.
std::string strip_reasoning_artifacts(std::string_view text) {
  static constexpr std::string_view OPEN = "<think>";
  static constexpr std::string_view CLOSE = "</think>";
  std::string s(unicode::trim_white_space(text));
  for (;;) {
    const std::size_t open = s.find(OPEN);
    if (open == std::string::npos) break;
    // The search starts at the opening tag, so a closing tag that stands earlier in the text is
    // not paired with it; that would make the erase length below wrap around.
    const std::size_t close = s.find(CLOSE, open);
    // An opening tag that is never closed means the rest is reasoning: "Hi <think>abc" keeps only
    // "Hi".
    if (close == std::string::npos) {
      s.erase(open);
      break;
    }
    // For "<think>ab</think>Hi", open is 0 and close is 9, so 9 + 8 - 0 = 17 characters go and
    // "Hi" stays.
    s.erase(open, close + CLOSE.size() - open);
  }
  return std::string(unicode::trim_white_space(s));
}

namespace {

// Reads choice 0 of an OpenAI-compatible reply. Only the members the reply
// must have are checked; everything else is ignored.
Result<std::optional<std::string>> read_chat_reply(const std::string& body) {
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& e) {
    return err(std::string("Failed to parse API response: error decoding response body: ") + json_failure_description(e));
  }
  const auto fail = [](const std::string& what) {
    return err("Failed to parse API response: error decoding response body: " + what);
  };
  if (!parsed.is_object()) return fail("expected an object");
  auto choices = parsed.find("choices");
  if (choices == parsed.end()) return fail("missing field `choices`");
  if (!choices->is_array()) return fail("invalid type for `choices`, expected a sequence");
  std::optional<std::string> first;
  // Kept apart from `first` because choice 0 may rightly have no content; testing `first` instead
  // would let choice 1 take its place.
  bool first_seen = false;
  // Later choices are still checked for shape, so a malformed one fails the reply although its
  // text is not used. An empty array gives nullopt.
  for (const auto& choice : *choices) {
    if (!choice.is_object()) return fail("invalid type for a choice, expected an object");
    auto message = choice.find("message");
    if (message == choice.end()) return fail("missing field `message`");
    if (!message->is_object()) return fail("invalid type for `message`, expected an object");
    std::optional<std::string> content;
    // A missing or null content is accepted as no text; only another type is an error.
    if (auto c = message->find("content"); c != message->end() && !c->is_null()) {
      if (!c->is_string()) return fail("invalid type for `content`, expected a string");
      content = c->get<std::string>();
    }
    if (!first_seen) {
      first_seen = true;
      // A reply cut at the token limit is an unfinished rewrite: the caller
      // keeps the text it had rather than insert half of it.
      auto reason = choice.find("finish_reason");
      // A missing or non-string reason counts as a finished reply.
      if (reason != choice.end() && reason->is_string() && reason->get<std::string>() == "length") {
        content.reset();
      }
      first = std::move(content);
    }
  }
  return first;
}

}  // namespace

// Returns the cleaned text, nullopt when the service gave nothing usable, or an error. Callers
// must tell the last two apart.
ChatOutcome send_chat_completion_with_schema(const settings::PostProcessProvider& provider, std::string api_key,
                                             const std::string& model,
                                             const std::optional<std::string>& system_prompt,
                                             std::string user_content,
                                             const std::optional<nlohmann::json>& json_schema) {
  if (provider.id == "gemini") {
    // This route takes no schema, so `json_schema` has no effect here, and an absent system prompt
    // is passed as an empty string.
    auto text = gemini_client::generate_text(api_key, model, system_prompt.value_or(""), user_content);
    if (text.is_err()) return err("Gemini API error: " + text.error());
    if (text->empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::move(text).value());
  }
  const std::string url = without_trailing_slashes(provider.base_url) + "/chat/completions";
  LOG.debug("Sending chat completion request to: {}", loggable_url(url));
  auto client = create_client(provider.id, api_key);
  if (client.is_err()) return std::move(client).take_error();

  http::Request request;
  request.method = "POST";
  request.url = url;
  auto body = chat_completion_request_body(provider.id, model, system_prompt, user_content, json_schema);
  if (body.is_err()) return err("Invalid request: " + body.error());
  request.body = std::move(body).value();
  auto response = client->send(std::move(request));
  if (response.is_err()) return err("HTTP request failed: " + response.error());
  if (!response->success()) {
    // An error body may echo the request, so the user's text and the key are both given as values
    // to redact before the excerpt enters the message.
    const Redaction redaction{{user_content}, {api_key}};
    return err("API request failed with status " + http::status_text(response->status) + ": " +
               redacted_excerpt(response->body, redaction));
  }
  auto content = read_chat_reply(response->body);
  if (content.is_err()) return std::move(content).take_error();
  if (!content->has_value()) return std::optional<std::string>();
  // Reasoning traces count against the asked tokens too, so the raw text is
  // what is measured.
  if ((*content)->size() > MAX_REPLY_TEXT_BYTES) {
    return err("API response too long: " + std::to_string((*content)->size()) + " bytes for at most " +
               std::to_string(MAX_TOKENS) + " tokens");
  }
  std::string cleaned = strip_reasoning_artifacts(**content);
  // A reply made only of reasoning, such as "<think>x</think>", ends here as nullopt rather than
  // as an empty string.
  if (cleaned.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(cleaned));
}

// Accepts either a bare array of names or an object with a "data" array. Valid JSON of another
// shape gives an empty list, not an error; names keep the service's order and duplicates stay.
Result<std::vector<std::string>> fetch_models(const settings::PostProcessProvider& provider, std::string api_key) {
  if (provider.id == "gemini") return gemini_client::fetch_gemini_models(api_key);
  const std::string url = without_trailing_slashes(provider.base_url) + "/models";
  LOG.debug("Fetching models from: {}", loggable_url(url));
  auto client = create_client(provider.id, api_key);
  if (client.is_err()) return std::move(client).take_error();
  http::Request request;
  request.method = "GET";
  request.url = url;
  // Passes its own body limit in place of the default used for completions.
  auto response = client->send(std::move(request), MODEL_LIST_MAX_BYTES);
  if (response.is_err()) return err("Failed to fetch models: " + response.error());
  if (!response->success()) {
    return err("Model list request failed (" + http::status_text(response->status) + "): " +
               redacted_excerpt(response->body, Redaction{{}, {api_key}}));
  }
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(response->body);
  } catch (const nlohmann::json::exception& e) {
    return err(std::string("Failed to parse response: error decoding response body: ") + json_failure_description(e));
  }
  std::vector<std::string> models;
  if (parsed.is_array()) {
    for (const auto& element : parsed)
      if (element.is_string()) models.push_back(element.get<std::string>());
  } else if (parsed.is_object()) {
    auto data = parsed.find("data");
    if (data != parsed.end() && data->is_array()) {
      for (const auto& element : *data) {
        if (!element.is_object()) continue;
        auto id = element.find("id");
        if (id != element.end() && id->is_string()) {
          models.push_back(id->get<std::string>());
          // One entry per element: "id" wins when it is a string, so id "a" with name "b" adds
          // only "a", while a numeric id falls through to "b".
          continue;
        }
        auto name = element.find("name");
        if (name != element.end() && name->is_string()) models.push_back(name->get<std::string>());
      }
    }
  }
  return models;
}

}  // namespace brindlow::llm
