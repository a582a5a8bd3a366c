/*
 * Sends dictated text to a chat model and gives back the edited text, for three uses: a single
 * action, the standard clean-up and code dictation. Each path finds a provider in the settings,
 * settles the model, gets the credential (the account token for the cloud provider, a key from the
 * settings for others), sends the text with a system prompt and cleans the reply. An empty
 * optional stands for every skip or failure, so callers need a text to fall back on.
 */
#include "dictation/post_process_actions.h"

#include <nlohmann/json.hpp>

#include "common/debug_text.h"
#include "common/log.h"
#include "common/unicode.h"
#include "llm/llm_client.h"
#include "text/post_processing_prompts.h"
#include "security/secret_store.h"
#include "settings/persistence.h"

namespace brindlow::dictation {

namespace {

namespace pp = text::post_processing;

const logging::Logger LOG("brindlow_app_lib::processing::post_processing");

constexpr const char* CONSERVATIVE_MODEL = "llama-3.3-70b-versatile";

// Returns a pointer into the settings' own list, valid as long as that list is not changed, or
// nullptr. With duplicate ids the first entry wins.
const settings::PostProcessProvider* find_provider(const settings::AppSettings& settings, std::string_view id) {
  for (const auto& provider : settings.post_process_providers)
    if (provider.id == id) return &provider;
  return nullptr;
}

// A missing key reads as an empty string, so "no entry" and "empty entry" are alike to callers: a
// model is then caught by their blank test, while an API key is passed on empty to the request.
std::string map_value(const settings::TextMap& map, const std::string& key) {
  auto found = map.find(key);
  return found == map.end() ? std::string() : found->second;
}

bool blank(std::string_view text) { return unicode::trim_white_space(text).empty(); }

// The models map in its debug form: {"a": "b", ...}.
std::string debug_text_map(const settings::TextMap& map) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out += ", ";
    first = false;
    out += debug_quoted(key) + ": " + debug_quoted(value);
  }
  return out + "}";
}

// The reply as the dictation may use it: invisible characters gone, and
// nothing when nothing is left, so a reply of zero-width spaces never
// replaces what was dictated.
std::optional<std::string> usable_reply(std::string_view reply) {
  std::string cleaned = pp::strip_invisible_chars(reply);
  if (blank(cleaned)) return std::nullopt;
  return cleaned;
}

// The property name must stay the same as the one post_process_transcription reads from the reply.
// In this library's brace lists, a list made up of pairs that start with a string becomes an
// object, and the single name after "required" becomes a one-element array.
nlohmann::json transcription_output_schema() {
  return nlohmann::json{
      {"type", "object"},
      {"properties",
       {{"transcription", {{"type", "string"}, {"description", "The cleaned and processed transcription text"}}}}},
      {"required", {"transcription"}},
      {"additionalProperties", false},
  };
}

}  // namespace

// Three outcomes have to be told apart: an error when the store is absent or cannot be read,
// success with an empty optional when no token is saved, and success with the token.
Result<std::optional<std::string>> read_account_token(const shell::AppHandle& app) {
  auto store = settings::settings_store(app);
  if (!store) return err("secure store is not available");
  return store->secure().get_secret_value(AUTH_TOKEN_ACCOUNT);
}

// Goes by the start of the error text, so the prefixes must match the wording of the client's
// messages. The space after 401 ends the number: "API request failed with status 401 Unauthorized"
// matches, status 403 does not. A message shorter than a prefix simply compares unequal.
bool is_unauthorized_failure(std::string_view message) {
  static constexpr std::string_view PREFIXES[] = {
      "API request failed with status 401 ",
      "Gemini API error: Gemini API error (401 ",
  };
  for (std::string_view prefix : PREFIXES)
    if (message.substr(0, prefix.size()) == prefix) return true;
  return false;
}

// Runs one action prompt over the text, with the action's own provider and model taking precedence
// over those in the settings. One request is sent, without a schema, so the reply is used as plain
// text.
std::optional<std::string> process_action(const shell::AppHandle& app, const settings::AppSettings& settings,
                                          std::string_view text, std::string_view prompt,
                                          const std::optional<std::string>& action_model,
                                          const std::optional<std::string>& action_provider) {
  const std::string& active_id = settings.post_process_provider_id;
  LOG.info("[post-process] process_action called: action_provider={} action_model={} active_provider={}",
           debug_option(action_provider), debug_option(action_model), debug_quoted(active_id));

  const settings::PostProcessProvider* found = nullptr;
  // An empty provider id counts as not set. If the action names "a" and the list holds only the
  // active "b", the lookup for "a" fails and "b" is used; the run stops when that is missing as
  // well.
  if (action_provider && !action_provider->empty()) {
    found = find_provider(settings, *action_provider);
    if (!found) {
      LOG.info("[post-process] Action provider '{}' not found, falling back to active provider '{}'",
               *action_provider, active_id);
      found = find_provider(settings, active_id);
      if (!found) {
        LOG.info("[post-process] SKIP \xE2\x80\x94 no active provider as fallback either");
        return std::nullopt;
      }
    }
  } else {
    found = find_provider(settings, active_id);
    if (!found) {
      LOG.info("[post-process] SKIP \xE2\x80\x94 no provider configured (post_process_provider_id={})",
               debug_quoted(active_id));
      return std::nullopt;
    }
  }
  const settings::PostProcessProvider provider = *found;

  std::string model;
  if (action_model && !blank(*action_model)) {
    model = *action_model;
  } else {
    model = map_value(settings.post_process_models, provider.id);
  }

  std::optional<std::string> instruction;
  // A prompt with the ${output} marker goes through build_system_prompt, and when nothing remains
  // the instruction stays unset. A prompt without it is taken word for word, so an empty one is
  // passed on as an empty string and not as unset.
  if (prompt.find("${output}") != std::string_view::npos) {
    std::string stripped = pp::build_system_prompt(prompt);
    if (!stripped.empty()) instruction = std::move(stripped);
  } else {
    instruction = std::string(prompt);
  }
  LOG.debug("Starting action processing with provider '{}', model '{}', system: {} chars, user: {} chars",
            provider.id, model, instruction ? instruction->size() : 0, text.size());

  if (provider.id == "apple_intelligence") {
    LOG.debug("Apple Intelligence provider selected on unsupported platform");
    return std::nullopt;
  }
  if (blank(model)) {
    LOG.info("[post-process] SKIP \xE2\x80\x94 no model configured for provider '{}'", provider.id);
    return std::nullopt;
  }

  std::string api_key;
  if (provider.id == CLOUD_PROVIDER_ID) {
    auto token = read_account_token(app);
    if (token.is_err()) {
      LOG.info("[post-process] SKIP \xE2\x80\x94 Brindlow Cloud action: keyring error: {}", token.error());
      return std::nullopt;
    }
    if (!token->has_value()) {
      LOG.info("[post-process] SKIP \xE2\x80\x94 Brindlow Cloud action: no auth token in keyring");
      return std::nullopt;
    }
    api_key = std::move(**token);
    LOG.info("[post-process] Brindlow Cloud action: auth token found (len={})", api_key.size());
  } else {
    api_key = map_value(settings.post_process_api_keys, provider.id);
  }

  // The name is compared without outer white space but otherwise exactly, so a different letter
  // case gets the ordinary action prompt.
  const std::string system_prompt = unicode::trim_white_space(model) == CONSERVATIVE_MODEL
                                        ? pp::build_conservative_action_system_prompt(instruction)
                                        : pp::build_action_system_prompt(instruction);
  auto outcome = llm::send_chat_completion_with_schema(provider, std::move(api_key), model, system_prompt,
                                                       std::string(text), std::nullopt);
  if (outcome.is_err()) {
    LOG.info("[post-process] ERROR \xE2\x80\x94 provider='{}' error={}", provider.id, outcome.error());
    // Both tests are needed: a 401 from another provider concerns its key in the settings, not the
    // account session.
    if (provider.id == CLOUD_PROVIDER_ID && is_unauthorized_failure(outcome.error())) {
      (void)app.emit(CLOUD_SESSION_EXPIRED_EVENT, nullptr);
    }
    return std::nullopt;
  }
  std::optional<std::string> cleaned = outcome->has_value() ? usable_reply(**outcome) : std::nullopt;
  if (!cleaned) {
    LOG.info("[post-process] LLM returned empty result for provider '{}'", provider.id);
    return std::nullopt;
  }
  LOG.info("[post-process] SUCCESS \xE2\x80\x94 provider='{}' output={} chars", provider.id, cleaned->size());
  return cleaned;
}

// Cleans up a dictation with the prompt selected in the settings. The context can change the
// model, stand in for a missing prompt selection and add a hint. Up to two requests are sent: one
// with a schema if the provider supports it, then a plain one if that request fails.
std::optional<std::string> post_process_transcription(const shell::AppHandle& app,
                                                      const settings::AppSettings& settings, std::string_view text,
                                                      const std::optional<context::AppTranscriptionContext>& context,
                                                      const std::optional<std::string>& language_drift_name) {
  const std::string& active_id = settings.post_process_provider_id;
  LOG.info("[post-process] post_process_transcription called: provider_id={} models={} selected_prompt={}",
           debug_quoted(active_id), debug_text_map(settings.post_process_models),
           debug_option(settings.post_process_selected_prompt_id));
  const settings::PostProcessProvider* found = find_provider(settings, active_id);
  if (!found) {
    LOG.info("[post-process] SKIP \xE2\x80\x94 no active provider (post_process_provider_id={})",
             debug_quoted(active_id));
    return std::nullopt;
  }
  const settings::PostProcessProvider provider = *found;
  std::string model = map_value(settings.post_process_models, provider.id);
  if (blank(model)) {
    LOG.info("[post-process] SKIP \xE2\x80\x94 provider '{}' has no model configured", provider.id);
    return std::nullopt;
  }
  const bool email_context = context && context->category == context::AppContextCategory::Email;
  // The override comes after the blank test, so the cloud provider needs a configured model even
  // for an email, where that model is then replaced.
  if (provider.id == CLOUD_PROVIDER_ID && email_context) model = CLOUD_EMAIL_MODEL;

  std::string api_key;
  if (provider.id == CLOUD_PROVIDER_ID) {
    auto token = read_account_token(app);
    if (token.is_err()) {
      LOG.info("[post-process] SKIP \xE2\x80\x94 Brindlow Cloud: keyring error: {}", token.error());
      return std::nullopt;
    }
    if (!token->has_value()) {
      LOG.info("[post-process] SKIP \xE2\x80\x94 Brindlow Cloud: no auth token in keyring");
      return std::nullopt;
    }
    api_key = std::move(**token);
    LOG.info("[post-process] Brindlow Cloud auth token found in keyring (len={})", api_key.size());
  } else {
    api_key = map_value(settings.post_process_api_keys, provider.id);
  }

  std::string prompt_id;
  std::string prompt_text;
  // Without a selected prompt the run goes on for an email alone. An id that is selected but not
  // in the list ends it, even for an email: the built-in prompt does not cover that case.
  if (!settings.post_process_selected_prompt_id) {
    if (!email_context) {
      LOG.info("[post-process] SKIP - no prompt selected (post_process_selected_prompt_id is null)");
      return std::nullopt;
    }
    LOG.info("[post-process] Email context detected with no selected prompt; using built-in email fallback prompt");
    prompt_id = EMAIL_AUTO_FALLBACK_PROMPT_ID;
    prompt_text = pp::EMAIL_AUTO_FALLBACK_PROMPT;
  } else {
    const std::string& wanted = *settings.post_process_selected_prompt_id;
    const settings::LLMPrompt* selected = nullptr;
    for (const auto& candidate : settings.post_process_prompts) {
      if (candidate.id == wanted) {
        selected = &candidate;
        break;
      }
    }
    if (!selected) {
      LOG.info("[post-process] SKIP - prompt '{}' not found in post_process_prompts", wanted);
      return std::nullopt;
    }
    prompt_id = selected->id;
    prompt_text = selected->prompt;
  }
  if (blank(prompt_text)) {
    LOG.info("[post-process] SKIP \xE2\x80\x94 selected prompt is empty");
    return std::nullopt;
  }
  LOG.info("[post-process] Calling LLM: provider='{}' model='{}' prompt_id='{}'", provider.id, model, prompt_id);

  // The blocks are views, so the hint's text has to live outside the if until the prompt is
  // composed; declared inside, it would leave a dangling view in the list.
  std::string drift_hint;
  std::vector<std::string_view> blocks{pp::FIDELITY_FIRST_RULES};
  if (language_drift_name) {
    drift_hint = pp::language_correction_hint(*language_drift_name);
    blocks.push_back(drift_hint);
  }
  if (context) {
    std::string_view hint = pp::app_context_hint(context->category);
    if (!hint.empty()) blocks.push_back(hint);
  }
  const std::string system_prompt =
      pp::compose_standard_system_prompt_for_model(pp::build_system_prompt(prompt_text), blocks, model);

  if (provider.supports_structured_output) {
    LOG.debug("Using structured outputs for provider '{}'", provider.id);
    if (provider.id == "apple_intelligence") {
      LOG.debug("Apple Intelligence provider selected on unsupported platform");
      return std::nullopt;
    }
    // The key is copied here, not moved, because the plain request below may still need it.
    auto structured = llm::send_chat_completion_with_schema(provider, api_key, model, system_prompt,
                                                            std::string(text), transcription_output_schema());
    // An answered request is final: a reply with no content, broken JSON or the wrong shape ends
    // the run without a second request. Only a failed request goes on to the plain one.
    if (structured.is_ok()) {
      if (!structured->has_value()) {
        LOG.error("LLM API response has no content");
        return std::nullopt;
      }
      nlohmann::json parsed;
      try {
        parsed = nlohmann::json::parse(**structured);
      } catch (const nlohmann::json::exception& e) {
        LOG.warn("Failed to parse structured output JSON: {}. Using original transcription.",
                 llm::json_failure_description(e));
        return std::nullopt;
      }
      // The order of the tests matters: indexing a non-const object with a missing key would add
      // it, and an array cannot be indexed by name. A reply of {"transcription": null} fails the
      // last test and counts as missing.
      if (parsed.is_object() && parsed.contains("transcription") && parsed["transcription"].is_string()) {
        std::optional<std::string> result = usable_reply(parsed["transcription"].get<std::string>());
        if (!result) {
          LOG.warn("Structured output for provider '{}' was empty; using original transcription", provider.id);
          return std::nullopt;
        }
        LOG.debug("Structured output post-processing succeeded for provider '{}'. Output length: {} chars",
                  provider.id, result->size());
        return result;
      }
      LOG.warn("Structured output response missing 'transcription' field; using original transcription");
      return std::nullopt;
    }
    LOG.warn("Structured output failed for provider '{}': {}. Falling back to legacy mode.", provider.id,
             structured.error());
  }

  LOG.debug("Processed prompt \xE2\x80\x94 system: {} chars, user: {} chars", system_prompt.size(), text.size());
  auto plain = llm::send_chat_completion_with_schema(provider, api_key, model, system_prompt, std::string(text),
                                                     std::nullopt);
  if (plain.is_err()) {
    LOG.error("LLM post-processing failed for provider '{}': {}. Falling back to original transcription.",
              provider.id, plain.error());
    return std::nullopt;
  }
  std::optional<std::string> result = plain->has_value() ? usable_reply(**plain) : std::nullopt;
  if (!result) {
    LOG.error("LLM API response has no content");
    return std::nullopt;
  }
  LOG.debug("LLM post-processing succeeded for provider '{}'. Output length: {} chars", provider.id, result->size());
  return result;
}

// Uses a fixed system prompt in place of the selected one and sends one plain request through the
// active provider.
std::optional<std::string> voice_to_code_completion(const shell::AppHandle& app,
                                                    const settings::AppSettings& settings, std::string_view text) {
  const settings::PostProcessProvider* found = find_provider(settings, settings.post_process_provider_id);
  if (!found) return std::nullopt;
  const settings::PostProcessProvider provider = *found;
  // Trimming comes first so that a setting of blanks counts as unset and the provider's general
  // model is used.
  std::string model = std::string(unicode::trim_white_space(settings.voice_to_code_model));
  if (model.empty()) model = map_value(settings.post_process_models, provider.id);
  if (blank(model)) {
    LOG.debug("Voice-to-Code skipped: no model configured for provider '{}'", provider.id);
    return std::nullopt;
  }
  // The cloud provider serves signed-in accounts only; its key slot in the
  // settings is always empty, so the account token is the credential.
  std::string api_key;
  if (provider.id == CLOUD_PROVIDER_ID) {
    auto token = read_account_token(app);
    // A store error and a missing token are treated alike here; is_err must be tested first,
    // because the value may be read only on success.
    if (token.is_err() || !token->has_value()) {
      LOG.debug("Voice-to-Code skipped: no Brindlow Cloud session");
      return std::nullopt;
    }
    api_key = std::move(**token);
  } else {
    api_key = map_value(settings.post_process_api_keys, provider.id);
  }
  LOG.debug("Voice-to-Code: sending {} chars to {} / {}", text.size(), provider.id, model);
  auto outcome = llm::send_chat_completion_with_schema(provider, std::move(api_key), model,
                                                       std::string(pp::VOICE_TO_CODE_SYSTEM_PROMPT),
                                                       std::string(text), std::nullopt);
  if (outcome.is_err()) {
    LOG.debug("Voice-to-Code failed ({}), using raw transcription", outcome.error());
    return std::nullopt;
  }
  std::optional<std::string> result = outcome->has_value() ? usable_reply(**outcome) : std::nullopt;
  if (!result) {
    LOG.debug("Voice-to-Code: LLM returned empty response");
    return std::nullopt;
  }
  LOG.debug("Voice-to-Code completed. Output: {} chars", result->size());
  return result;
}

}  // namespace brindlow::dictation
