/*
 * Puts two per-account memories in front of the platform store: the time of the last failure,
 * which holds back reads for a while, and the last known content, which answers Remembered reads.
 * A read consults the content first, then the failure time, then the store, and its outcome
 * updates the memories. Writes and deletes go straight to the store and then bring both up to
 * date. Each memory has its own mutex, and neither is held during a store call, so another thread
 * may change them in between.
 */
#include "security/secret_store.h"

#include "common/log.h"
#include "common/unicode.h"
#include "os/platform_texts.h"

namespace brindlow::security {
namespace {

const logging::Logger LOG("brindlow_app_lib::security::secret_store");

std::string status_text(const os::SecretStatus& status) {
  return status.text.empty() ? std::string("unknown secure storage error") : status.text;
}

std::string write_failure_description(const os::SecretStatus& status) {
  if (status.kind == os::SecretStatusKind::Unavailable)
    return "Couldn't access platform secure storage: " + status_text(status);
  return "Platform secure storage failure: " + status_text(status);
}

}  // namespace

// The prefix keeps a provider id used for both purposes in two separate accounts: "p1" here
// becomes "settings.post_process_api_key.p1". Changing a prefix would leave keys already stored
// under the old name out of reach.
std::string post_process_api_key_account(std::string_view provider_id) {
  return std::string(POST_PROCESS_API_KEY_ACCOUNT_PREFIX) + std::string(provider_id);
}

std::string cloud_transcription_api_key_account(std::string_view provider_id) {
  return std::string(CLOUD_TRANSCRIPTION_API_KEY_ACCOUNT_PREFIX) + std::string(provider_id);
}

SecureStore::SecureStore(std::shared_ptr<os::SecretStore> store, std::shared_ptr<Clock> clock)
    : store_(std::move(store)), clock_(std::move(clock)) {}

bool SecureStore::suppressed_now(const std::string& account) {
  std::lock_guard lock(failures_mutex_);
  auto it = failures_.find(account);
  if (it == failures_.end()) return false;
  // A failure stamped later than now (the clock was replaced) counts as just now.
  const auto elapsed = std::max(Clock::SteadyTime::duration::zero(), clock_->now() - it->second);
  // The window is half open: with 600 seconds, a failure 599 seconds old still suppresses the
  // read, and one exactly 600 seconds old is dropped and lets it through.
  if (elapsed < KEYRING_FAILURE_WINDOW) return true;
  failures_.erase(it);
  return false;
}

// Applies the same test as suppressed_now but leaves an expired entry in place, as a const query
// must not change the map.
bool SecureStore::is_suppressed(std::string_view account) const {
  std::lock_guard lock(failures_mutex_);
  auto it = failures_.find(account);
  if (it == failures_.end()) return false;
  const auto elapsed = std::max(Clock::SteadyTime::duration::zero(), clock_->now() - it->second);
  return elapsed < KEYRING_FAILURE_WINDOW;
}

void SecureStore::record_failure(const std::string& account) {
  std::lock_guard lock(failures_mutex_);
  // Assignment replaces an earlier stamp, so a repeated failure starts the full window again.
  failures_[account] = clock_->now();
}

void SecureStore::remember_keyring_failure(std::string_view account, std::string_view text) {
  record_failure(std::string(account));
  LOG.warn("Temporarily suppressing repeated {} prompts for '{}' after error: {}", os::platform_texts::secret_store_name(),
           account, text);
}

void SecureStore::clear_keyring_failure(std::string_view account) {
  std::lock_guard lock(failures_mutex_);
  if (auto it = failures_.find(account); it != failures_.end()) failures_.erase(it);
}

// The two optional layers mean different things: an outer nullopt says nothing is known of the
// account, while an inner nullopt says it is known to hold no item.
std::optional<std::optional<std::string>> SecureStore::remembered(const std::string& account) const {
  std::lock_guard lock(values_mutex_);
  auto it = values_.find(account);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void SecureStore::remember(const std::string& account, std::optional<std::string> value) {
  std::lock_guard lock(values_mutex_);
  values_[account] = std::move(value);
}

void SecureStore::forget(const std::string& account) {
  std::lock_guard lock(values_mutex_);
  values_.erase(account);
}

std::optional<std::string> SecureStore::get_secret_value(std::string_view account_view, SecretRead read) {
  const std::string account(account_view);
  if (read == SecretRead::Remembered) {
    // This comes before the suppression test, so a remembered value is still handed out while the
    // store is failing. Only the outer layer is unwrapped: a known missing item returns nullopt
    // without a store call.
    if (auto known = remembered(account)) return std::move(*known);
  }
  if (read != SecretRead::Retry && suppressed_now(account)) return std::nullopt;
  os::SecretReadOutcome outcome = store_->read(account);
  switch (outcome.status.kind) {
    case os::SecretStatusKind::Ok:
      clear_keyring_failure(account);
      // Data that is not valid UTF-8 is remembered as no item, so later Remembered reads do not
      // fetch it again.
      if (!outcome.data || !unicode::is_valid_utf8(*outcome.data)) outcome.data.reset();
      remember(account, outcome.data);
      return std::move(outcome.data);
    case os::SecretStatusKind::NotFound:
      clear_keyring_failure(account);
      remember(account, std::nullopt);
      return std::nullopt;
    default:
      if (read == SecretRead::Retry) {
        record_failure(account);
        LOG.debug("The {} still fails for '{}': {}", os::platform_texts::secret_store_name(), account,
                  status_text(outcome.status));
      } else {
        remember_keyring_failure(account, status_text(outcome.status));
      }
      // A failed read leaves values_ as it was; what was learnt earlier still answers Remembered
      // reads.
      return std::nullopt;
  }
}

Result<void> SecureStore::set_secret_value(std::string_view account_view, std::string_view value) {
  const std::string account(account_view);
  clear_keyring_failure(account);
  const os::SecretStatus status = store_->write(account, value);
  if (status.ok()) {
    // Cleared a second time because a read on another thread may have failed and stamped the
    // account while the write was running.
    clear_keyring_failure(account);
    remember(account, std::string(value));
    return ok();
  }
  // After a failed write the old remembered value can no longer be relied on. Except for
  // InvalidAttribute, a new window starts below, so non-Retry reads give nullopt until it ends or
  // is cleared.
  forget(account);
  if (status.kind == os::SecretStatusKind::InvalidAttribute)
    return err("Failed to access secure store: " + status_text(status));
  remember_keyring_failure(account, status_text(status));
  return err("Failed to write secure value '" + account + "': " + write_failure_description(status));
}

Result<void> SecureStore::delete_secret_value(std::string_view account_view) {
  const std::string account(account_view);
  clear_keyring_failure(account);
  const os::SecretStatus status = store_->remove(account);
  if (status.ok() || status.kind == os::SecretStatusKind::NotFound) {
    clear_keyring_failure(account);
    // Recording "no item" rather than forgetting the account lets the next Remembered read answer
    // without the store.
    remember(account, std::nullopt);
    return ok();
  }
  forget(account);
  remember_keyring_failure(account, status_text(status));
  return err("Failed to delete secure value '" + account + "': " + status_text(status));
}

namespace {

Result<void> set_or_delete(SecureStore& store, const std::string& account, std::string_view api_key) {
  // Trimming serves only the blank test: " k " is stored with its spaces, while "  " deletes the
  // account.
  if (!unicode::trim_white_space(api_key).empty()) return store.set_secret_value(account, api_key);
  return store.delete_secret_value(account);
}

}  // namespace

Result<void> SecureStore::set_post_process_api_key(std::string_view provider_id, std::string_view api_key) {
  return set_or_delete(*this, post_process_api_key_account(provider_id), api_key);
}

Result<void> SecureStore::set_cloud_transcription_api_key(std::string_view provider_id, std::string_view api_key) {
  return set_or_delete(*this, cloud_transcription_api_key_account(provider_id), api_key);
}

}  // namespace brindlow::security
