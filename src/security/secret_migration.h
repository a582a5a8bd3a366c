#pragma once
// Moving API keys between the settings record and the secure store. Written
// against the record's two key maps (provider id -> key) rather than the
// record itself, so the settings module calls these with its own fields.
//
// Log target: "brindlow_app_lib::settings" (the warnings belong to the
// settings load that runs these).
// Thread-safety: as SecureStore; the maps are the caller's own copies.

#include <map>
#include <string>
#include <vector>

#include "security/secret_store.h"

namespace brindlow::security {

using ApiKeyMap = std::map<std::string, std::string>;

// Moves every key still held in the maps into the secure store and blanks it
// in the map. Blank values and the CONFIGURED_PLACEHOLDER are passed over, so
// this never deletes an account. A key whose write fails stays in the map
// with a warning. Returns true when at least one key moved.
bool migrate_plaintext_secrets_to_secure_store(SecureStore& store, ApiKeyMap& post_process_api_keys,
                                               ApiKeyMap& cloud_transcription_api_keys);

// Fills the key of every listed post-processing provider and of the selected
// cloud transcription provider from the secure store; where the store has no
// key the map's own value stays, a placeholder becoming "". Entries of other
// providers are left alone. Reports nothing: not a change of the record.
// Keys this process already read or stored are answered from the secure
// store's memory (SecretRead::Remembered), since this runs at every read.
void hydrate_secure_secrets(SecureStore& store, const std::vector<std::string>& post_process_provider_ids,
                            ApiKeyMap& post_process_api_keys, const std::string& cloud_transcription_provider_id,
                            ApiKeyMap& cloud_transcription_api_keys);

}  // namespace brindlow::security
