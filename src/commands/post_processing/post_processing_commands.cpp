/*
 * Carries out the post-processing commands: it validates the input, edits the settings record and,
 * for a few commands, also reaches the shortcut registrar, the secret store or a provider's model
 * list. Text lengths are checked before the settings transaction where they do not depend on the
 * record; checks that do depend on it run inside, on the same state the edit will change. Most
 * edits go through edit_settings, which commits a draft only when the edit succeeds. The enabled
 * switch and the API key call update_settings directly, because their edit cannot be refused at
 * that point. Listing models works on a snapshot and writes nothing.
 */
#include "commands/post_processing/post_processing_commands.h"

#include <algorithm>
#include <chrono>

#include "dictation/post_process_actions.h"
#include "common/http/client.h"
#include "settings/copies.h"
#include "common/log.h"
#include "common/unicode.h"
#include "llm/llm_client.h"
#include "security/secret_store.h"
#include "settings/builtin_post_process.h"
#include "settings/persistence.h"

namespace brindlow::commands::post_processing {

// `settings` alone would name commands::settings here.
namespace settings = ::brindlow::settings;

namespace {

const logging::Logger LOG("brindlow_app_lib::commands");

// Returns a pointer into the vector of `s`, or null when no provider has the id. It is valid only
// while that record lives and the vector is not resized; inside an edit it points into the draft,
// so writes through it are dropped if the edit fails.
settings::PostProcessProvider* find_provider(settings::AppSettings& s, const std::string& id) {
  for (auto& provider : s.post_process_providers)
    if (provider.id == id) return &provider;
  return nullptr;
}

// Read-only twin for callers that just need to know whether the provider exists. The pointer must
// not outlive the record passed in.
const settings::PostProcessProvider* find_provider_in(const settings::AppSettings& s, const std::string& id) {
  for (const auto& provider : s.post_process_providers)
    if (provider.id == id) return &provider;
  return nullptr;
}

// Limits are in bytes, so accented letters count for more than one in UTF-8. The name is checked
// first, and only the first failure is reported.
Result<void> check_prompt_fields(const std::string& name, const std::string& prompt) {
  BRINDLOW_TRY(settings::check_stored_text("Prompt name", name, NAME_MAX_BYTES));
  return settings::check_stored_text("Prompt", prompt, PROMPT_MAX_BYTES);
}

// An absent model or provider passes unchecked. A present one is measured as received, before
// non_blank turns blank text into absent.
Result<void> check_action_fields(const std::string& name, const std::string& prompt,
                                 const std::optional<std::string>& model,
                                 const std::optional<std::string>& provider_id) {
  BRINDLOW_TRY(settings::check_stored_text("Action name", name, NAME_MAX_BYTES));
  BRINDLOW_TRY(settings::check_stored_text("Prompt", prompt, PROMPT_MAX_BYTES));
  if (model) BRINDLOW_TRY(settings::check_stored_text("Model name", *model, MODEL_NAME_MAX_BYTES));
  if (provider_id) BRINDLOW_TRY(settings::check_stored_text("Provider id", *provider_id, PROVIDER_ID_MAX_BYTES));
  return ok();
}

Error provider_not_found(const std::string& id) { return err("Provider '" + id + "' not found"); }
Error prompt_not_found(const std::string& id) { return err("Prompt with id '" + id + "' not found"); }
// to_string widens the key to int, so key 3 reads "3"; appending the byte itself would add a
// control character.
Error action_not_found(std::uint8_t key) { return err("Action with key " + std::to_string(key) + " not found"); }

// A blank optional text is stored as absent; anything else unchanged.
std::optional<std::string> non_blank(const std::optional<std::string>& value) {
  // "  " becomes absent, while " gpt " keeps its spaces: trimming only decides, it does not alter
  // the value.
  if (!value || unicode::trim_white_space(*value).empty()) return std::nullopt;
  return value;
}

// Edits the current record under the settings transaction. The edit works
// on a copy: one that fails leaves the record as it was, and nothing is
// written.
template <class T, class Edit>
Result<T> edit_settings(const shell::AppHandle& app, Edit edit) {
  // Carries the edit's result out of the callback. It is optional because Result<T> has no value
  // to start from until the edit has run.
  std::optional<Result<T>> outcome;
  settings::update_settings(app, [&](settings::AppSettings& current) {
    settings::AppSettings draft = current;
    outcome.emplace(edit(draft));
    // The only place the live record changes; an edit may therefore modify the draft freely before
    // it returns an error.
    if (outcome->is_ok()) current = std::move(draft);
  });
  // Relies on update_settings having run the callback before returning; otherwise `outcome` would
  // still be empty here.
  return std::move(*outcome);
}

std::string normalize_base_url(std::string_view url) {
  std::string_view trimmed = unicode::trim_white_space(url);
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  // Copies the text, since the view still points into the caller's buffer.
  return std::string(trimmed);
}

}  // namespace

bool is_allowed_custom_base_url(std::string_view url) { return http::is_https_or_local_http_url(url); }

// Stores the switch first, then brings the shortcut in line with it. The stored value is what
// counts: a missing binding, a missing registrar or a failed registration still answers ok.
Result<void> change_post_process_enabled_setting(const shell::AppHandle& app, bool enabled) {
  const settings::AppSettings s =
      settings::update_settings(app, [&](settings::AppSettings& record) { record.post_process_enabled = enabled; });
  auto binding = s.bindings.find(POST_PROCESS_BINDING_ID);
  if (binding == s.bindings.end()) return ok();
  auto registrar = app.try_state<ShortcutRegistrar>();
  if (!registrar) return ok();
  const settings::ShortcutBinding copy = binding->second;
  auto outcome = enabled ? registrar->register_shortcut(app, copy) : registrar->unregister_shortcut(app, copy);
  // Logged and not returned, because the setting has already been written by now.
  if (outcome.is_err()) LOG.debug("post-process shortcut change ignored: {}", outcome.error());
  return ok();
}

// The checks run from general to specific: the provider exists, it is the editable one, the
// address is not empty, not too long, and of an allowed kind. They look at the normalized form,
// which is also the one stored.
Result<void> change_post_process_base_url_setting(const shell::AppHandle& app, const std::string& provider_id,
                                                  const std::string& base_url) {
  return edit_settings<void>(app, [&](settings::AppSettings& s) -> Result<void> {
    settings::PostProcessProvider* provider = find_provider(s, provider_id);
    if (!provider) return provider_not_found(provider_id);
    if (provider->id != "custom") return err("Provider '" + provider->label + "' does not allow editing the base URL");
    const std::string normalized = normalize_base_url(base_url);
    // Tested after normalizing, so an input of "/" is refused here too.
    if (normalized.empty()) return err("Custom provider URL cannot be empty");
    BRINDLOW_TRY(settings::check_stored_text("Custom provider URL", normalized, BASE_URL_MAX_BYTES));
    if (!is_allowed_custom_base_url(normalized))
      return err("Custom provider URLs must use https:// or point to localhost/127.0.0.1");
    provider->base_url = normalized;
    return ok();
  });
}

// Nothing is written until the window, the provider and the store have all been checked.
Result<void> change_post_process_api_key_setting(const shell::AppHandle& app, const std::string& window_label,
                                                 const std::string& provider_id, const std::string& api_key) {
  if (window_label != "main") return err("Secure settings command is not available from this window");
  if (!find_provider_in(settings::get_settings(app), provider_id)) return provider_not_found(provider_id);
  auto store = settings::settings_store(app);
  if (!store) return err("Failed to access secure store: the settings store is not available");
  // The secret store comes before the settings record: if it fails, the function returns here and
  // the record is left untouched.
  BRINDLOW_TRY(store->secure().set_post_process_api_key(provider_id, api_key));
  settings::update_settings(app, [&](settings::AppSettings& s) { s.post_process_api_keys[provider_id] = ""; });
  return ok();
}

// Models are kept in a map by provider, so switching providers does not lose the model chosen for
// another one.
Result<void> change_post_process_model_setting(const shell::AppHandle& app, const std::string& provider_id,
                                               const std::string& model) {
  BRINDLOW_TRY(settings::check_stored_text("Model name", model, MODEL_NAME_MAX_BYTES));
  return edit_settings<void>(app, [&](settings::AppSettings& s) -> Result<void> {
    // Must precede the assignment below, because operator[] would create an entry for an unknown
    // provider.
    if (!find_provider(s, provider_id)) return provider_not_found(provider_id);
    s.post_process_models[provider_id] = model;
    return ok();
  });
}

Result<void> set_post_process_provider(const shell::AppHandle& app, const std::string& provider_id) {
  return edit_settings<void>(app, [&](settings::AppSettings& s) -> Result<void> {
    // An empty id skips the lookup and is stored as it is, which lets the selection be cleared.
    if (!provider_id.empty() && !find_provider(s, provider_id)) return provider_not_found(provider_id);
    s.post_process_provider_id = provider_id;
    return ok();
  });
}

// Takes a snapshot of the settings and makes the network call outside any settings transaction, so
// a slow provider does not block edits. One provider is always refused, the cloud provider uses
// the account token, and the others use their API key.
Result<std::vector<std::string>> fetch_post_process_models(const shell::AppHandle& app,
                                                           const std::string& provider_id) {
  settings::AppSettings s = settings::get_settings(app);
  settings::PostProcessProvider* provider = find_provider(s, provider_id);
  if (!provider) return provider_not_found(provider_id);
  if (provider->id == "apple_intelligence")
    return err("Apple Intelligence is only available on Apple silicon Macs running macOS 15 or later.");
  if (provider->id == dictation::CLOUD_PROVIDER_ID) {
    auto token = dictation::read_account_token(app);
    if (token.is_err()) return err("Failed to read Brindlow Cloud session: " + token.error());
    // The token is an optional inside a Result: the first test covers a missing session, the
    // second a blank token. Both are answered with the sign-in message, without a network call.
    if (!token->has_value() || unicode::trim_white_space(**token).empty())
      return err("Sign in to Brindlow Cloud to list available cloud models.");
    auto listed = llm::fetch_models(*provider, **token);
    // Only a non-empty list is passed on. An empty list or an error falls through to the built-in
    // models, so once signed in the user still gets something to choose from.
    if (listed.is_ok() && !listed->empty()) return listed;
    if (listed.is_ok()) {
      LOG.warn("Brindlow Cloud returned an empty model list, using built-in fallback models");
    } else {
      LOG.warn("Brindlow Cloud model discovery failed ({}), using built-in fallback models", listed.error());
    }
    return settings::known_brindlow_cloud_models();
  }
  auto key = s.post_process_api_keys.find(provider->id);
  // A provider without an entry in the map is treated like one with an empty key.
  const std::string api_key = key == s.post_process_api_keys.end() ? std::string() : key->second;
  // The custom provider may go without a key, as a server on the local machine often needs none;
  // the others are refused before any request is made.
  if (unicode::trim_white_space(api_key).empty() && provider->id != "custom") {
    return err("API key is required for " + provider->label + ". Please add an API key to list available models.");
  }
  return llm::fetch_models(*provider, api_key);
}

// Returns the stored prompt, so the caller learns the generated id it needs for later edits.
Result<settings::LLMPrompt> add_post_process_prompt(const shell::AppHandle& app, const Clock& clock,
                                                    const std::string& name, const std::string& prompt) {
  BRINDLOW_TRY(check_prompt_fields(name, prompt));
  return edit_settings<settings::LLMPrompt>(app, [&](settings::AppSettings& s) -> Result<settings::LLMPrompt> {
    if (s.post_process_prompts.size() >= PROMPTS_MAX_COUNT)
      return err("At most " + std::to_string(PROMPTS_MAX_COUNT) + " prompts can be saved");
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.system_now().time_since_epoch()).count();
    // Looks at the draft inside the transaction, so no other edit can take the id between this
    // test and the insertion. With the clock at 5000 ms and "prompt_5000" taken, the new prompt
    // becomes "prompt_5001".
    const auto taken = [&](const std::string& id) {
      return std::any_of(s.post_process_prompts.begin(), s.post_process_prompts.end(),
                         [&](const settings::LLMPrompt& p) { return p.id == id; });
    };
    // Two prompts added within one millisecond would share an id, and every
    // later edit or delete would hit both.
    std::string id = "prompt_" + std::to_string(ms);
    while (taken(id)) id = "prompt_" + std::to_string(++ms);
    settings::LLMPrompt added{id, name, prompt};
    s.post_process_prompts.push_back(added);
    return added;
  });
}

// The id and the position in the list stay the same, so a selection pointing at this prompt
// remains valid.
Result<void> update_post_process_prompt(const shell::AppHandle& app, const std::string& id, const std::string& name,
                                        const std::string& prompt) {
  BRINDLOW_TRY(check_prompt_fields(name, prompt));
  return edit_settings<void>(app, [&](settings::AppSettings& s) -> Result<void> {
    for (auto& existing : s.post_process_prompts) {
      if (existing.id != id) continue;
      existing.name = name;
      existing.prompt = prompt;
      return ok();
    }
    return prompt_not_found(id);
  });
}

Result<void> delete_post_process_prompt(const shell::AppHandle& app, const std::string& id) {
  return edit_settings<void>(app, [&](settings::AppSettings& s) -> Result<void> {
    // Comes before the lookup: with a single prompt left, even an unknown id gets this message and
    // not "not found".
    if (s.post_process_prompts.size() < 2) return err("Cannot delete the last prompt");
    const auto before = s.post_process_prompts.size();
    std::erase_if(s.post_process_prompts, [&](const settings::LLMPrompt& p) { return p.id == id; });
    // An unchanged size means nothing matched the id.
    if (s.post_process_prompts.size() == before) return prompt_not_found(id);
    // Moves the selection to the first remaining prompt, so that it does not keep naming the
    // deleted one. The list is empty here only if every prompt carried the deleted id.
    if (s.post_process_selected_prompt_id == id) {
      s.post_process_selected_prompt_id = s.post_process_prompts.empty()
                                              ? std::nullopt
                                              : std::optional<std::string>(s.post_process_prompts.front().id);
    }
    return ok();
  });
}

// Refuses an unknown id, so the selection cannot be set to a prompt that does not exist.
Result<void> set_post_process_selected_prompt(const shell::AppHandle& app, const std::string& id) {
  return edit_settings<void>(app, [&](settings::AppSettings& s) -> Result<void> {
    const bool exists = std::any_of(s.post_process_prompts.begin(), s.post_process_prompts.end(),
                                    [&](const settings::LLMPrompt& p) { return p.id == id; });
    if (!exists) return prompt_not_found(id);
    s.post_process_selected_prompt_id = id;
    return ok();
  });
}

// Keys run from 1 to 9 and must be unique, which also limits the list to nine actions added this
// way.
Result<settings::PostProcessAction> add_post_process_action(const shell::AppHandle& app, std::uint8_t key,
                                                            const std::string& name, const std::string& prompt,
                                                            const std::optional<std::string>& model,
                                                            const std::optional<std::string>& provider_id) {
  if (key < 1 || key > 9) return err("Action key must be between 1 and 9");
  BRINDLOW_TRY(check_action_fields(name, prompt, model, provider_id));
  return edit_settings<settings::PostProcessAction>(
      app, [&](settings::AppSettings& s) -> Result<settings::PostProcessAction> {
        // Checked inside the transaction, so two calls with the same key cannot both pass.
        for (const auto& existing : s.post_process_actions)
          if (existing.key == key) return err("Action with key " + std::to_string(key) + " already exists");
        settings::PostProcessAction added;
        added.key = key;
        added.name = name;
        added.prompt = prompt;
        added.model = non_blank(model);
        added.provider_id = non_blank(provider_id);
        s.post_process_actions.push_back(added);
        return added;
      });
}

// Needs no range check on the key: one that matches no stored action ends in the not-found error.
// The key itself cannot be changed here.
Result<void> update_post_process_action(const shell::AppHandle& app, std::uint8_t key, const std::string& name,
                                        const std::string& prompt, const std::optional<std::string>& model,
                                        const std::optional<std::string>& provider_id) {
  BRINDLOW_TRY(check_action_fields(name, prompt, model, provider_id));
  return edit_settings<void>(app, [&](settings::AppSettings& s) -> Result<void> {
    for (auto& existing : s.post_process_actions) {
      if (existing.key != key) continue;
      existing.name = name;
      existing.prompt = prompt;
      existing.model = non_blank(model);
      existing.provider_id = non_blank(provider_id);
      return ok();
    }
    return action_not_found(key);
  });
}

// Frees the key, which add_post_process_action can then use again.
Result<void> delete_post_process_action(const shell::AppHandle& app, std::uint8_t key) {
  return edit_settings<void>(app, [&](settings::AppSettings& s) -> Result<void> {
    const auto before = s.post_process_actions.size();
    std::erase_if(s.post_process_actions, [&](const settings::PostProcessAction& a) { return a.key == key; });
    if (s.post_process_actions.size() == before) return action_not_found(key);
    return ok();
  });
}

// Provider and model together identify an entry; the label is for display, so the same pair under
// another label is still a duplicate.
Result<settings::SavedProcessingModel> add_saved_processing_model(const shell::AppHandle& app,
                                                                  const std::string& provider_id,
                                                                  const std::string& model_id,
                                                                  const std::string& label) {
  BRINDLOW_TRY(settings::check_stored_text("Provider id", provider_id, PROVIDER_ID_MAX_BYTES));
  BRINDLOW_TRY(settings::check_stored_text("Model name", model_id, MODEL_NAME_MAX_BYTES));
  BRINDLOW_TRY(settings::check_stored_text("Model label", label, NAME_MAX_BYTES));
  return edit_settings<settings::SavedProcessingModel>(
      app, [&](settings::AppSettings& s) -> Result<settings::SavedProcessingModel> {
        const std::string id = provider_id + ":" + model_id;
        // Tested before the count, so saving a known model again when the list is full reports the
        // duplicate and not the limit.
        for (const auto& saved : s.saved_processing_models)
          if (saved.id == id) return err("Model '" + label + "' is already saved");
        if (s.saved_processing_models.size() >= SAVED_MODELS_MAX_COUNT)
          return err("At most " + std::to_string(SAVED_MODELS_MAX_COUNT) + " models can be saved");
        settings::SavedProcessingModel added{id, provider_id, model_id, label};
        s.saved_processing_models.push_back(added);
        return added;
      });
}

// Also detaches the actions that used the model, in the same edit, so the record is never stored
// with the model gone and an action still naming it.
Result<void> delete_saved_processing_model(const shell::AppHandle& app, const std::string& id) {
  return edit_settings<void>(app, [&](settings::AppSettings& s) -> Result<void> {
    const auto before = s.saved_processing_models.size();
    std::erase_if(s.saved_processing_models, [&](const settings::SavedProcessingModel& m) { return m.id == id; });
    if (s.saved_processing_models.size() == before) return err("Saved model '" + id + "' not found");
    // Splits at the first colon because a model name may contain more: "local:llama3:8b" gives
    // provider "local" and model "llama3:8b".
    const std::size_t colon = id.find(':');
    const std::string provider_part = id.substr(0, colon);
    const std::optional<std::string> model_part =
        colon == std::string::npos ? std::nullopt : std::optional<std::string>(id.substr(colon + 1));
    for (auto& action : s.post_process_actions) {
      // Both parts must match: an action with the same provider but another model, or with no
      // model set, keeps its values when an id such as "local:llama3:8b" is deleted.
      if (action.provider_id == provider_part && action.model == model_part) {
        action.model.reset();
        action.provider_id.reset();
      }
    }
    return ok();
  });
}

}  // namespace brindlow::commands::post_processing
