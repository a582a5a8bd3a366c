// The writer of the stored record: the persist (digest to the secure store,
// then the file), the changes made through the store, the session record a
// refused persist leaves, what keeping() tells and the thread that retries.
// Apart from the record's reading so each side of the locks' order reads
// whole.

#include "settings/persistence_impl.h"

#include <utility>

#include "common/json/codec.h"
#include "common/log.h"
#include "common/unicode.h"
#include "security/secret_migration.h"
#include "security/settings_digest.h"

namespace brindlow::settings {
namespace {

const logging::Logger LOG("brindlow_app_lib::settings::persistence");

using namespace persistence_detail;

void blank_values(TextMap& keys) {
  for (auto& [id, key] : keys) key.clear();
}

}  // namespace

void SettingsStore::on_keeping_changed(std::function<void(SettingsKeeping)> listener) {
  {
    std::lock_guard lock(listener_mutex_);
    keeping_listener_ = listener;
  }
  // A state reached before anyone listened is told at once.
  if (const SettingsKeeping now = keeping_; listener && now != SettingsKeeping::Saved) listener(now);
}

void SettingsStore::publish_keeping() {
  const SettingsKeeping now = unpersisted_    ? (save_failed_ ? SettingsKeeping::FileNotWritten
                                                              : SettingsKeeping::ChangesInMemory)
                              : unverifiable_ ? SettingsKeeping::StoredUnverifiable
                                              : SettingsKeeping::Saved;
  if (keeping_.exchange(now) == now) return;
  switch (now) {
    case SettingsKeeping::Saved: LOG.info("The stored settings are in use again and changes are saved"); break;
    case SettingsKeeping::StoredUnverifiable:
      LOG.warn("The stored settings cannot be checked until the keyring answers; running on defaults");
      break;
    case SettingsKeeping::ChangesInMemory:
      LOG.warn("Settings changes are held in memory only until the keyring answers");
      break;
    case SettingsKeeping::FileNotWritten:
      LOG.warn("Settings changes are held in memory only until the settings file can be written");
      break;
  }
  if (now != SettingsKeeping::Saved) retry_in_background();
  std::function<void(SettingsKeeping)> listener;
  {
    std::lock_guard lock(listener_mutex_);
    listener = keeping_listener_;
  }
  if (listener) listener(now);
}

void SettingsStore::retry_in_background() {
  if (context_.keyring_retry_interval <= std::chrono::milliseconds::zero()) return;
  std::lock_guard lock(retry_mutex_);
  if (retry_running_ || stopping_) return;
  // A thread that ended after its last retry has let go of this lock.
  if (retry_thread_.joinable()) retry_thread_.join();
  retry_running_ = true;
  retry_thread_ = std::thread([this] {
    std::unique_lock lock(retry_mutex_);
    while (!stopping_) {
      retry_wake_.wait_for(lock, context_.keyring_retry_interval, [this] { return stopping_; });
      if (stopping_) break;
      lock.unlock();
      const bool saved = retry_keyring() == SettingsKeeping::Saved;
      lock.lock();
      if (saved) break;
    }
    retry_running_ = false;
  });
}

SettingsKeeping SettingsStore::retry_keyring() {
  std::lock_guard transaction(transaction_mutex_);
  if (keeping_ == SettingsKeeping::Saved) return SettingsKeeping::Saved;
  struct Probing {
    std::atomic<bool>& flag;
    explicit Probing(std::atomic<bool>& f) : flag(f) { flag = true; }
    ~Probing() { flag = false; }
  } probing{probing_};
  std::optional<AppSettings> held;
  {
    std::lock_guard record(record_mutex_);
    if (unpersisted_ && session_) held = *session_;
  }
  if (held) {
    if (auto opened = context_.stores->open(SETTINGS_STORE_FILE)) persist_settings_payload(**opened, *held);
  }
  std::lock_guard record(record_mutex_);
  if (!unpersisted_) commit(read_normalised(false));
  publish_keeping();
  return keeping_;
}

void SettingsStore::persist_settings_payload(os::JsonFileStore& store, const AppSettings& settings) {
  // Writers one at a time, in the order they came: the digest the keyring
  // holds and the file on disk always belong to the same, latest write.
  std::lock_guard transaction(transaction_mutex_);
  AppSettings copy = settings;
  blank_values(copy.cloud_transcription_api_keys);
  blank_values(copy.post_process_api_keys);
  nlohmann::json value;
  std::string digest;
  std::optional<std::string> known_old;
  bool old_on_disk = false;
  std::optional<std::string> disk_digest;
  {
    std::lock_guard record(record_mutex_);
    IntegrityHold hold(*this);
    if (hold.broken()) {
      warn_once(refusal_logged_, "Refusing to persist settings because the integrity lock is poisoned");
      keep_for_session(settings);
      save_failed_ = false;  // the integrity lock is what holds it now
      return;
    }
    try {
      value = json::to_value(copy);
    } catch (const std::exception& e) {
      LOG.error("Failed to serialize settings for persistence: {}", e.what());
      return;
    }
    Result<std::string> computed = security::settings_payload_digest(value);
    if (!computed) {
      LOG.error("Failed to calculate settings integrity digest: {}", computed.error());
      return;
    }
    digest = std::move(computed).value();
    known_old = kept_digest_;
    old_on_disk = kept_digest_on_disk_;
    // Only a digest whose file this process saw on disk is worth keeping:
    // after a failed save, or when the file was never seen, the previous
    // slot may hold the digest of the file really on disk, which must stay.
    if (!old_on_disk && store.holds_disk_content()) {
      if (const auto on_disk = store.get(SETTINGS_STORE_KEY)) {
        if (Result<std::string> d = security::settings_payload_digest(*on_disk)) disk_digest = d.value();
      }
    }
    // From here until the write ends, reads answer what it stores.
    in_flight_ = copy;
  }
  struct EndsInFlight {
    SettingsStore& owner;
    ~EndsInFlight() {
      std::lock_guard record(owner.record_mutex_);
      owner.in_flight_.reset();
    }
  } ends_in_flight{*this};

  // The keyring may take seconds (an unlock prompt, a restarting daemon):
  // no reader's lock is held here.
  auto& secure = *context_.secure;
  Result<void> written = ok();
  try {
    const std::optional<std::string> old =
        known_old ? known_old : secure.get_secret_value(SETTINGS_INTEGRITY_ACCOUNT, digest_read());
    if (old && !old_on_disk && disk_digest) old_on_disk = *disk_digest == *old;
    if (old && *old != digest && old_on_disk) {
      if (auto kept = secure.set_secret_value(SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT, *old); !kept) {
        LOG.warn("Failed to keep the previous settings integrity digest: {}", kept.error());
      }
    }
    written = secure.set_secret_value(SETTINGS_INTEGRITY_ACCOUNT, digest);
  } catch (...) {
    // The keyring may hold either digest now: nothing is trusted again.
    std::lock_guard integrity(integrity_mutex_);
    integrity_broken_ = true;
    throw;
  }
  {
    std::lock_guard record(record_mutex_);
    IntegrityHold hold(*this);
    if (!written) {
      warn_once(refusal_logged_, "Refusing to persist settings without integrity protection: " + written.error());
      kept_digest_.reset();  // the secure store may hold either digest now
      keep_for_session(settings);
      save_failed_ = false;  // the keyring is what holds it now
      return;
    }
    unpersisted_ = false;
    unverifiable_ = false;
    session_.reset();
    kept_digest_ = digest;
    trusted_digest_ = digest;
    checked_.reset();
    store.set(SETTINGS_STORE_KEY, std::move(value));
  }
  auto saved = store.save();
  std::lock_guard record(record_mutex_);
  {
    IntegrityHold hold(*this);
    kept_digest_on_disk_ = saved.is_ok();
  }
  if (!saved) {
    // The file keeps the record before this one (its digest stays the
    // previous one): this one holds for the session until a save succeeds,
    // and the retry thread tries the file again.
    LOG.log(save_failed_ ? logging::Level::Debug : logging::Level::Warn,
            "Failed to save settings store: " + saved.error());
    keep_for_session(settings);
    save_failed_ = true;
    return;
  }
  save_failed_ = false;
  // What the file holds now is known without reading it back.
  disk_stamp_ = stamp_of(store.path());
  checked_ = std::move(copy);
}

void SettingsStore::keep_for_session(const AppSettings& settings) {
  session_ = settings;
  unpersisted_ = true;
}

void SettingsStore::write_settings(const AppSettings& settings) {
  std::lock_guard transaction(transaction_mutex_);
  auto opened = context_.stores->open(SETTINGS_STORE_FILE);
  if (!opened) {
    LOG.error("[settings] Failed to initialize settings store for write: {}", opened.error());
    return;
  }
  persist_settings_payload(**opened, settings);
  // Readers that find the record's lock held answer this, so it is the
  // record a read now answers (normalised, keys filled in), not the
  // caller's copy.
  std::lock_guard record(record_mutex_);
  commit(read_normalised(false));
}

AppSettings SettingsStore::update_settings(const std::function<void(AppSettings&)>& change) {
  std::lock_guard transaction(transaction_mutex_);
  bool writable = false;
  AppSettings settings = read_normalised(true, &writable);
  const AppSettings before = settings;
  change(settings);
  // A change that changed nothing (a refused edit, a value already set)
  // costs no write, and answers the record as read: the read above has
  // already stored what normalising did.
  std::unique_lock record(record_mutex_);
  if (settings == before) {
    commit(settings);
    return settings;
  }
  if (!writable && unpersisted_) {
    record.unlock();
    // Nothing on disk is overwritten by this: the session record already
    // replaces a missing or rejected one. A save that is refused again keeps
    // the change in memory.
    write_settings(settings);
    return settings;
  }
  if (!writable) {
    // What was read stands in for a stored record that could not be checked;
    // writing it would put defaults over the user's record. The change holds
    // for this process until the record can be read again.
    LOG.warn("Settings changed while the stored settings cannot be verified; the change is kept in memory only");
    session_ = settings;
    commit(settings);
    publish_keeping();
    return settings;
  }
  record.unlock();
  write_settings(settings);
  return settings;
}

std::string SettingsStore::resolve_secure_api_key(std::string_view account_prefix, const std::string& provider_id,
                                                  const TextMap& legacy_keys) {
  auto& secure = *context_.secure;
  const std::string account = std::string(account_prefix) + provider_id;
  if (auto stored = secure.get_secret_value(account)) return *stored;
  auto legacy = legacy_keys.find(provider_id);
  if (legacy == legacy_keys.end()) return {};
  const std::string trimmed(unicode::trim_white_space(legacy->second));
  // The placeholder of the public view is never a key.
  if (trimmed.empty() || trimmed == security::CONFIGURED_PLACEHOLDER) return {};
  const bool post_process = account_prefix == security::POST_PROCESS_API_KEY_ACCOUNT_PREFIX;
  auto written = post_process ? secure.set_post_process_api_key(provider_id, trimmed)
                              : secure.set_cloud_transcription_api_key(provider_id, trimmed);
  if (!written) LOG.warn("Failed to migrate legacy secret into secure store: {}", written.error());
  return trimmed;
}

void SettingsStore::refresh_adaptive_profile_in_background() {
  struct ProfileBackToReads {
    std::atomic<bool>& left;
    ~ProfileBackToReads() { left = false; }
  } back_to_reads{profile_left_to_refresh_};
  // Measured on a copy without the transaction, so no settings reader waits
  // for the machine to be profiled.
  Loaded probe;
  {
    std::lock_guard record(record_mutex_);
    probe = load_stored(false);
  }
  if (!probe.store) return;
  if (!ensure_profile(probe.settings)) return;

  std::lock_guard transaction(transaction_mutex_);
  std::unique_lock record(record_mutex_);
  Loaded current = load_stored(false);
  if (!current.store) return;
  if (!current.from_store && !current.needs_persist) return;  // digest unreadable: keep the record
  AppSettings& settings = current.settings;
  if (!current.needs_persist && settings.adaptive_machine_profile == probe.settings.adaptive_machine_profile &&
      settings.adaptive_profile_applied == probe.settings.adaptive_profile_applied) {
    return;  // another reader stored the same profile meanwhile
  }
  settings.adaptive_machine_profile = probe.settings.adaptive_machine_profile;
  settings.adaptive_profile_applied = probe.settings.adaptive_profile_applied;

  for (const auto& provider : settings.post_process_providers) {
    settings.post_process_api_keys[provider.id] = resolve_secure_api_key(
        security::POST_PROCESS_API_KEY_ACCOUNT_PREFIX, provider.id, settings.post_process_api_keys);
  }
  const std::string cloud = settings.cloud_transcription_provider_id;
  settings.cloud_transcription_api_keys[cloud] = resolve_secure_api_key(
      security::CLOUD_TRANSCRIPTION_API_KEY_ACCOUNT_PREFIX, cloud, settings.cloud_transcription_api_keys);

  record.unlock();
  persist_settings_payload(*current.store, settings);
  record.lock();
  commit(read_normalised(false));
  LOG.info("Adaptive machine profile refreshed in background");
}

}  // namespace brindlow::settings
