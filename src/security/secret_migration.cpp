/*
 * Carries API keys from two plain maps into the secure store, and fills such maps back from it.
 * Migration has to come before hydration: hydrated maps hold real keys, which a later migration
 * would write to the store again and blank. A key whose write failed stays in its map, where
 * hydration can fall back to it when the store gives no answer.
 */
#include "security/secret_migration.h"

#include "common/log.h"
#include "common/unicode.h"

namespace brindlow::security {
namespace {

const logging::Logger LOG("brindlow_app_lib::settings");

bool is_blank_or_placeholder(std::string_view value) {
  const std::string_view trimmed = unicode::trim_white_space(value);
  return trimmed.empty() || trimmed == CONFIGURED_PLACEHOLDER;
}

template <class Setter>
bool migrate_map(ApiKeyMap& keys, Setter set_key, const char* what) {
  bool changed = false;
  // The loop walks a copy, so blanking an entry in keys cannot disturb the id or value being
  // handled.
  const ApiKeyMap snapshot = keys;
  for (const auto& [provider_id, value] : snapshot) {
    if (is_blank_or_placeholder(value)) continue;
    Result<void> stored = set_key(provider_id, value);
    if (stored.is_ok()) {
      changed = true;
      keys[provider_id].clear();
    } else {
      LOG.warn("Failed to migrate {} for provider '{}' to OS credential storage: {}", what, provider_id,
               stored.error());
    }
  }
  return changed;
}

void hydrate_one(SecureStore& store, const std::string& account, const std::string& provider_id, ApiKeyMap& keys) {
  std::string fallback;
  if (auto it = keys.find(provider_id); it != keys.end()) fallback = it->second;
  if (unicode::trim_white_space(fallback) == CONFIGURED_PLACEHOLDER) fallback.clear();
  std::optional<std::string> stored = store.get_secret_value(account, SecretRead::Remembered);
  // A stored value wins even when it is empty; the map's own value serves only for nullopt. With
  // "k1" in the map, a stored "k2" gives "k2" and no stored item gives "k1". Indexing also adds an
  // entry for a provider the map lacked.
  keys[provider_id] = stored ? std::move(*stored) : std::move(fallback);
}

}  // namespace

bool migrate_plaintext_secrets_to_secure_store(SecureStore& store, ApiKeyMap& post_process_api_keys,
                                               ApiKeyMap& cloud_transcription_api_keys) {
  const bool post = migrate_map(
      post_process_api_keys,
      [&](const std::string& id, const std::string& key) { return store.set_post_process_api_key(id, key); },
      "secure API key");
  // Both maps are migrated before the results are combined; a call placed inside the || would be
  // skipped whenever the first map had changed.
  const bool cloud = migrate_map(
      cloud_transcription_api_keys,
      [&](const std::string& id, const std::string& key) { return store.set_cloud_transcription_api_key(id, key); },
      "cloud transcription API key");
  return post || cloud;
}

void hydrate_secure_secrets(SecureStore& store, const std::vector<std::string>& post_process_provider_ids,
                            ApiKeyMap& post_process_api_keys, const std::string& cloud_transcription_provider_id,
                            ApiKeyMap& cloud_transcription_api_keys) {
  for (const std::string& id : post_process_provider_ids)
    hydrate_one(store, post_process_api_key_account(id), id, post_process_api_keys);
  hydrate_one(store, cloud_transcription_api_key_account(cloud_transcription_provider_id),
              cloud_transcription_provider_id, cloud_transcription_api_keys);
}

}  // namespace brindlow::security
