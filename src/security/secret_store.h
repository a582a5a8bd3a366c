#pragma once
// SecureStore: the one way the application reads and writes its secrets (API
// keys, the settings digest, the external script's authorisation, the account
// token and session). Secrets never stand in the settings file.
//
// Reads never fail towards the caller: a missing item, a read that is
// suppressed, data that is not UTF-8 and every store failure give nullopt.
// After a failed access to an account, further reads of that account are
// answered nullopt without touching the platform store for
// KEYRING_FAILURE_WINDOW, so a broken store cannot raise one access prompt
// per settings read. Writes and deletes are never suppressed and lift the
// suppression.
//
// What a successful read found (a value, or no item) and what a successful
// write or delete left is remembered per account for the life of the object.
// A read that asks for SecretRead::Remembered is answered from that memory
// when it knows the account: the settings fill in their API keys at every
// read, which would otherwise cost one round trip per key to the platform
// store. The application is the only writer of its accounts (one instance per
// user); a key that another program changes while it runs is seen by those
// reads at its next start. A failed write or delete forgets the account.
//
// Ownership: built once per process with the platform store and the clock;
// shared by reference. Tests build a fresh one over MemorySecretStore.
// Thread-safety: every member may be called from any thread. The failure
// memory's lock is held only around its map, never during a store call.
// Log target: "brindlow_app_lib::security::secret_store".

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/result.h"
#include "os/secret_store.h"

namespace brindlow::security {

inline constexpr const char* SECURE_STORE_SERVICE = "com.brindlow.desktop.secure.v3";

inline constexpr const char* POST_PROCESS_API_KEY_ACCOUNT_PREFIX = "settings.post_process_api_key.";
inline constexpr const char* CLOUD_TRANSCRIPTION_API_KEY_ACCOUNT_PREFIX = "settings.cloud_transcription_api_key.";
inline constexpr const char* SETTINGS_INTEGRITY_ACCOUNT = "settings.integrity.sha256";
// The digest that SETTINGS_INTEGRITY_ACCOUNT held before the latest persist,
// so that a persist that failed after writing the digest does not make the
// next start discard the record still on disk.
inline constexpr const char* SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT = "settings.integrity.sha256.previous";
inline constexpr const char* EXTERNAL_SCRIPT_AUTHORIZATION_ACCOUNT = "settings.external_script.authorization";
inline constexpr const char* AUTH_TOKEN_ACCOUNT = "auth.token";
inline constexpr const char* AUTH_SESSION_ACCOUNT = "auth.session";

// Stands for a set API key in the copy of the settings shown to the front end;
// never a real key.
inline constexpr const char* CONFIGURED_PLACEHOLDER = "__configured__";

inline constexpr std::chrono::seconds KEYRING_FAILURE_WINDOW{600};

enum class SecretRead {
  Fresh,       // ask the platform store (unless suppressed)
  Remembered,  // answer what this object last saw of the account, if anything
  // Ask the platform store even inside a suppression window: for a caller
  // that retries on its own schedule, since no read here ever prompts. A
  // failure restarts the window and is logged at debug level only.
  Retry,
};

class SecureStore {
 public:
  SecureStore(std::shared_ptr<os::SecretStore> store, std::shared_ptr<Clock> clock);

  std::optional<std::string> get_secret_value(std::string_view account, SecretRead read = SecretRead::Fresh);
  // Errors: "Failed to access secure store: <why>" when the account cannot be
  // addressed (empty); "Failed to write secure value '<account>': <why>".
  Result<void> set_secret_value(std::string_view account, std::string_view value);
  // A missing item is success. Error: "Failed to delete secure value '<account>': <why>".
  Result<void> delete_secret_value(std::string_view account);

  // Stores the key unchanged, or deletes the account when the key is blank
  // (empty or Unicode white space only).
  Result<void> set_post_process_api_key(std::string_view provider_id, std::string_view api_key);
  Result<void> set_cloud_transcription_api_key(std::string_view provider_id, std::string_view api_key);

  // Starts (or restarts) the account's suppression window and logs a warning.
  void remember_keyring_failure(std::string_view account, std::string_view status_text);
  void clear_keyring_failure(std::string_view account);

  // Whether reads of the account are being answered without the store now.
  bool is_suppressed(std::string_view account) const;

 private:
  // Answers whether a read must be skipped, dropping an expired entry.
  bool suppressed_now(const std::string& account);
  void record_failure(const std::string& account);

  std::optional<std::optional<std::string>> remembered(const std::string& account) const;
  void remember(const std::string& account, std::optional<std::string> value);
  void forget(const std::string& account);

  std::shared_ptr<os::SecretStore> store_;
  std::shared_ptr<Clock> clock_;
  mutable std::mutex failures_mutex_;
  std::map<std::string, Clock::SteadyTime, std::less<>> failures_;
  // Held only around values_, never during a store call.
  mutable std::mutex values_mutex_;
  std::map<std::string, std::optional<std::string>, std::less<>> values_;
};

std::string post_process_api_key_account(std::string_view provider_id);
std::string cloud_transcription_api_key_account(std::string_view provider_id);

}  // namespace brindlow::security
