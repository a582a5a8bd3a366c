/*
 * Builds the default settings record and repairs stored ones. The three `ensure_` functions work
 * in place, write only where a value differs from what it should be, and report whether anything
 * changed, so running them again on the result is harmless. Language choice goes through one of
 * two mappings: a strict one for the app's locale and a tolerant one for a stored value.
 */
#include "settings/defaults.h"

#include <algorithm>
#include <set>

#include "common/unicode.h"
#include "settings/builtin_post_process.h"

namespace brindlow::settings {

AppSettings get_default_settings() {
  AppSettings s;
  // Defaults come from the same field table that handles keys absent from a file, so the two agree
  // except for the overrides below, which must come after this loop.
  for (const auto& field : AppSettings::json_record().fields()) {
    if (field.set_absent) field.set_absent(s);
  }
  // Where a fresh install differs from a file without these keys: such a
  // file reads as version 0 (so it is migrated) and unloads after 30
  // minutes, and a file must carry its own bindings.
  s.settings_version = DEFAULT_SETTINGS_VERSION;
  s.bindings = default_bindings();
  s.model_unload_timeout = ModelUnloadTimeout::Min5;
  return s;
}

std::string preferred_transcription_language_from_locale(std::string_view locale) {
  // Without a hyphen `find` gives npos and the whole text is compared: "fr-CA" is cut to "fr" and
  // matches, while "FR-ca" is cut to "FR" and gives English.
  std::string_view language = locale.substr(0, locale.find('-'));
  return std::string(language == LANGUAGE_FRENCH ? LANGUAGE_FRENCH : LANGUAGE_ENGLISH);
}

std::string normalize_selected_language(std::string_view language) {
  // Folding first lets one lower-case list serve: " FR-CA " becomes "fr-ca" and gives "fr". A
  // language outside the list, such as "de", ends as English.
  const std::string folded = unicode::ascii_lower(unicode::trim_white_space(language));
  if (folded.empty() || folded == LANGUAGE_AUTO) return std::string(LANGUAGE_AUTO);
  static constexpr std::string_view FRENCH_FORMS[] = {"fr", "fr-fr", "fr-ca", "fr-be", "fr-ch"};
  for (auto form : FRENCH_FORMS) {
    if (folded == form) return std::string(LANGUAGE_FRENCH);
  }
  return std::string(LANGUAGE_ENGLISH);
}

namespace {

// Removes the entries whose key is not allowed; true when any went.
bool prune(TextMap& map, const std::set<std::string, std::less<>>& allowed) {
  return std::erase_if(map, [&](const auto& entry) { return !allowed.contains(entry.first); }) > 0;
}

}  // namespace

bool ensure_post_process_defaults(AppSettings& settings) {
  bool changed = false;
  const std::vector<PostProcessProvider> builtin = default_post_process_providers();
  // The whole list is compared, so a stored provider that differs in any compared field, or an
  // extra one, brings the built-in list back.
  if (settings.post_process_providers != builtin) {
    settings.post_process_providers = builtin;
    changed = true;
  }

  std::set<std::string, std::less<>> allowed;
  for (const auto& provider : builtin) allowed.insert(provider.id);
  // Both maps are pruned whatever the first one gave.
  const bool keys_pruned = prune(settings.post_process_api_keys, allowed);
  const bool models_pruned = prune(settings.post_process_models, allowed);
  changed = changed || keys_pruned || models_pruned;

  for (const auto& provider : builtin) {
    // `try_emplace` leaves an existing key alone, and its flag is true only when an entry was
    // added.
    if (settings.post_process_api_keys.try_emplace(provider.id, "").second) changed = true;
    std::string default_model = default_model_for_provider(provider.id);
    auto it = settings.post_process_models.find(provider.id);
    if (it == settings.post_process_models.end()) {
      settings.post_process_models.emplace(provider.id, std::move(default_model));
      changed = true;
    } else if (it->second.empty() && !default_model.empty()) {
      // An empty stored model counts as missing, but only where the provider has a default to
      // give; otherwise each run would report a change.
      it->second = std::move(default_model);
      changed = true;
    } else if (provider.id == BRINDLOW_CLOUD_PROVIDER_ID && it->second == OUTDATED_CLOUD_LLM_MODEL) {
      it->second = std::move(default_model);
      changed = true;
    }
  }

  // `allowed` holds the built-in ids, so a selection pointing at a provider dropped above is moved
  // to one that exists.
  if (!allowed.contains(settings.post_process_provider_id)) {
    settings.post_process_provider_id = std::string(BRINDLOW_CLOUD_PROVIDER_ID);
    changed = true;
  }

  if (settings.post_process_actions.empty()) {
    settings.post_process_actions = default_post_process_actions();
    // Freshly built actions already hold the current prompts, so the upgrade below has nothing to
    // do.
    return true;
  }
  const std::vector<PostProcessAction> builtin_actions = default_post_process_actions();
  for (auto& action : settings.post_process_actions) {
    auto current = std::find_if(builtin_actions.begin(), builtin_actions.end(),
                                [&](const PostProcessAction& a) { return a.key == action.key; });
    if (current == builtin_actions.end() || action.prompt == current->prompt) continue;
    const auto earlier = earlier_action_prompts(action.key);
    // Only an exact match with an earlier shipped text is replaced, so a prompt the user has
    // edited by even one character is kept. Actions whose key has no built-in counterpart were
    // skipped above.
    if (std::find(earlier.begin(), earlier.end(), action.prompt) != earlier.end()) {
      action.prompt = current->prompt;
      changed = true;
    }
  }
  return changed;
}

bool ensure_cloud_transcription_defaults(AppSettings& settings) {
  bool changed = false;
  if (settings.cloud_transcription_provider_id != GROQ_PROVIDER_ID) {
    settings.cloud_transcription_provider_id = std::string(GROQ_PROVIDER_ID);
    changed = true;
  }
  if (unicode::trim_white_space(settings.groq_transcription_model).empty()) {
    settings.groq_transcription_model = std::string(DEFAULT_GROQ_TRANSCRIPTION_MODEL);
    changed = true;
  }
  auto& keys = settings.cloud_transcription_api_keys;
  // Erasing foreign entries and then adding a missing one leaves exactly one entry, with any
  // stored Groq key untouched.
  if (std::erase_if(keys, [](const auto& entry) { return entry.first != GROQ_PROVIDER_ID; }) > 0) changed = true;
  if (keys.try_emplace(std::string(GROQ_PROVIDER_ID), "").second) changed = true;
  return changed;
}

bool ensure_selected_language_default(AppSettings& settings) {
  std::string target;
  // The order of the cases matters: translation overrides even a stored "fr". With it off, a blank
  // selection and app language "fr-CA" give "fr", and a stored "FR" is rewritten as "fr".
  if (settings.translate_to_english) {
    target = std::string(LANGUAGE_ENGLISH);
  } else if (unicode::trim_white_space(settings.selected_language).empty()) {
    target = preferred_transcription_language_from_locale(settings.app_language);
  } else {
    target = normalize_selected_language(settings.selected_language);
  }
  if (target == settings.selected_language) return false;
  settings.selected_language = std::move(target);
  return true;
}

}  // namespace brindlow::settings
