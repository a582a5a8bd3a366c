#pragma once
// SettingsStore: the one way to the stored settings record.
//
// The record lives in the JSON store file "settings_store.json" under the key
// "settings" and is trusted only while the SHA-256 of its canonical JSON text
// equals the digest kept in the secure store (account
// "settings.integrity.sha256"). The digest the account held before the latest
// persist is kept under "settings.integrity.sha256.previous": a persist whose
// file save failed after the digest was written leaves the older file on
// disk, and that file still matches the previous digest at the next start.
//
// get_settings answers a fresh, normalised copy with the API keys filled in
// from the secure store. read_settings_without_waiting (committed_read.h),
// for readers that only show the settings, answers instead, while another
// thread holds the record's lock (a read checking a changed file against a
// slow keyring), the record the latest read or write answered: the
// committed record. The digest of a value this process has checked against
// the secure store (or stored there itself) is kept for the life of the
// object, so reading an unchanged record needs no round trip to the secure
// store; a value with another digest is checked again. A stored value whose
// digest is really absent or really different is replaced by the defaults.
// When the digest cannot be read at all (secure store failing, or its
// failure memory suppressing reads), the defaults are answered in memory
// only and nothing is written, so a locked keyring never costs the user the
// stored record; changes made through update_settings meanwhile are kept in
// memory for this process and answered by later reads until the stored
// record can be checked again.
//
// The stored record is read from the file and checked once per change: the
// checked record is kept until this store writes the file again or the
// file on disk is another one (device, inode, size or modification time
// differ), so an edit made by another program is still seen at the next
// read.
//
// A write keeps the keyring out of every reader's way: it prepares the
// payload and its digest under the record's lock, writes the digest to the
// secure store and saves the file with only the settings transaction held,
// and from the moment it starts until it ends every read answers the record
// being written. Should the keyring refuse the digest, that record stays as
// the session record (below), so what readers were answered holds.
//
// When a persist is refused because the digest cannot be kept (no secure
// store at all, or the integrity lock is broken), or its file cannot be
// saved (a full disk, a read-only folder), the record it was given becomes
// this process's session record: every later read answers it, every change
// goes on from it, and the first write that can be saved stores it; the
// retry thread tries again meanwhile.
// The refusal and the failure to verify are logged at warning level once
// per process, their repeats at debug level.
//
// A trusted value that cannot be read into the record (a wrong type, a
// number out of range, nesting too deep) is set aside beside the store file
// ("settings_store.json.corrupt-<ms>", with a warning naming it) before the
// defaults replace it; if it cannot be set aside, nothing is written.
//
// A digest is kept as the previous one only when this process saw its file
// on disk (the file it read matched it, or its own save of it succeeded).
//
// Locks, always taken in this order:
//   1. the settings transaction (recursive): held by every writer for its
//      whole read-change-write, keyring writes included, so concurrent
//      changes through update_settings never lose one another and reach
//      the disk in the order they were made. Readers never take it; a read
//      that finds the stored record to repair (defaults to store, a
//      normaliser's change) stores the repair only when the transaction is
//      free, and leaves it to the writer otherwise;
//   2. the record's lock (recursive): the in-memory state (the checked
//      record, the session record, the record being written). Held by
//      every read, and by a writer only to prepare and to finish its write,
//      never across its keyring write; read_settings_without_waiting takes
//      it only when it is free;
//   3. SETTINGS_INTEGRITY_LOCK: one trust check or one persist's digest
//      bookkeeping. When an exception leaves a holder, or a persist's
//      keyring write, it is marked broken for the life of this object;
//      trust checks then answer false and persisting refuses;
//   4. the JSON store's own lock.
// The committed record's lock is a leaf, held only to swap a pointer.
//
// Ownership: one per process, registered in the shell's state (see
// install_settings_store); tests build a fresh one each.
// Thread-safety: every member may be called from any thread.
// Log target: "brindlow_app_lib::settings::persistence" (migration messages:
// "brindlow_app_lib::settings").

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/app_paths.h"
#include "common/clock.h"
#include "os/json_file_store.h"
#include "os/system_info.h"
#include "security/secret_store.h"
#include "settings/app_settings.h"

namespace brindlow::shell {
class AppHandle;
}

namespace brindlow::settings {

inline constexpr const char* SETTINGS_STORE_FILE = "settings_store.json";
inline constexpr const char* SETTINGS_STORE_KEY = "settings";

struct SettingsStoreContext {
  std::shared_ptr<os::JsonStoreRegistry> stores;  // the store file's folder is the data folder
  std::shared_ptr<security::SecureStore> secure;
  AppPaths paths;                                 // data_dir: external scripts
  std::shared_ptr<os::SystemInfo> system_info;    // machine profile; null: no facts
  std::shared_ptr<Clock> clock;
  std::string app_version;                        // the package version text, e.g. "1.4.2"
  // Speech-model id canonicaliser for the legacy-id rewrite; null: trimming
  // only. The application passes speech::canonical_model_id.
  std::function<std::string(std::string_view)> canonical_model_id;
  // While the keyring keeps the record from being checked or saved, a
  // thread of the store tries again this often (retry_keyring); zero: no
  // thread, the caller retries. The application passes a few seconds.
  std::chrono::milliseconds keyring_retry_interval{0};
};

// Whether reads answer the stored record and changes reach the disk.
enum class SettingsKeeping {
  Saved,
  // The stored record cannot be checked (the keyring is locked or does not
  // answer): reads answer the defaults, with the changes made since held in
  // memory, and nothing is written.
  StoredUnverifiable,
  // Changes are held in memory only: the keyring refused the digest.
  ChangesInMemory,
  // Changes are held in memory only: the store file could not be written (a
  // full disk, a read-only folder); the file keeps the record before them.
  FileNotWritten,
};

// Outcome of checking a stored value against the kept digest.
enum class TrustVerdict {
  Trusted,
  // No digest kept, a different digest, or the lock is broken: the value is
  // replaced by the defaults.
  Rejected,
  // The digest could not be read: defaults in memory, nothing written.
  Unverifiable,
};

class SettingsStore {
 public:
  explicit SettingsStore(SettingsStoreContext context);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  SettingsKeeping keeping() const { return keeping_.load(); }
  // Hears each change of keeping(), on the thread that made it and under the
  // record's lock: it must not wait for anything that reads the settings. Installing another replaces it; a state other than Saved
  // reached before is told at once.
  void on_keeping_changed(std::function<void(SettingsKeeping)> listener);
  // Asks the keyring again, inside any suppression window (no read here
  // prompts), and tries the file again: writes the record held in memory, or
  // reads the stored record that could not be checked. Answers keeping()
  // after it.
  SettingsKeeping retry_keyring();

  // Never fails: every failure ends in the default record.
  AppSettings get_settings();
  // get_settings without the machine-profile step, for the start-up path.
  AppSettings get_settings_fast();
  // Replaces the stored record; failures are logged only.
  void write_settings(const AppSettings& settings);
  BindingsMap get_bindings();

  // Read, change and write under the settings transaction: `change` gets the
  // current record (as get_settings answers it) and edits it in place. The
  // written record is answered. Every read-change-write of the record goes
  // through here: while the stored record cannot be verified, the change is
  // kept in memory only. `change` may call get_settings; it must not
  // start another thread that waits for a write of the store. Readers are
  // not held while the keyring takes the digest: they answer the record
  // being written.
  AppSettings update_settings(const std::function<void(AppSettings&)>& change);
  // Holds the settings transaction for a sequence of calls on this store
  // (which may be made while it is held, from the holding thread): no other
  // writer comes in between; readers still read.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> hold_transaction() {
    return std::unique_lock<std::recursive_mutex>(transaction_mutex_);
  }

  // The fullest load: adds missing default bindings, migrates older
  // versions, rewrites legacy model ids, then normalises. Never fails.
  AppSettings load_or_create_app_settings();

  // One pass of the start-up profile refresh: measures the machine outside
  // every lock, then stores only the profile fields into the current record
  // when they changed. Writes nothing when the profile is unchanged.
  void refresh_adaptive_profile_in_background();

  // From now until refresh_adaptive_profile_in_background has run, every
  // read leaves out the machine-profile step, as get_settings_fast does, so
  // nothing on the start-up path measures the machine. The application calls
  // this before its start-up read and starts the refresh thread after setup.
  void leave_profile_to_background_refresh() { profile_left_to_refresh_ = true; }

  // Checks a value that is not known to be the file on disk.
  TrustVerdict check_settings_value(const nlohmann::json& value);
  bool settings_value_is_trusted(const nlohmann::json& value) {
    return check_settings_value(value) == TrustVerdict::Trusted;
  }
  // Writes the record (API keys blanked) and its digest; failures logged.
  void persist_settings_payload(os::JsonFileStore& store, const AppSettings& settings);

  // Answers the secure key of one provider, moving a plaintext key left in
  // the record's map into the secure store.
  std::string resolve_secure_api_key(std::string_view account_prefix, const std::string& provider_id,
                                     const TextMap& legacy_keys);

  // Whether SETTINGS_INTEGRITY_LOCK carries its broken mark.
  bool integrity_lock_broken() const;

  security::SecureStore& secure() const { return *context_.secure; }
  const SettingsStoreContext& context() const { return context_; }

 private:
  struct Loaded;
  class IntegrityHold;
  // Which file a path names and how it was last written: a cheap stat
  // that tells an edit by another program from the file this store knows.
  struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static FileStamp stamp_of(const std::filesystem::path& file);

  // The stored record as the trust rules decide it; `store` null when the
  // store could not be opened (the defaults then).
  // Called under the record's lock.
  Loaded load_stored(bool log_parse_failure);
  // Moves the store's content aside and records it for the page (`why`
  // completes "The file '…' "); the aside copy.
  Result<std::filesystem::path> set_aside(os::JsonFileStore& store, AsideReason reason, const std::string& why);
  // `stored_writable`, when given, is told whether the stored record may be
  // replaced (false: it could not be verified or kept).
  AppSettings read_normalised(bool with_profile, bool* stored_writable = nullptr);
  // `value_is_on_disk`: the value is the content of the file on disk, so a
  // match shows the kept digest's file reached it.
  TrustVerdict check_settings_value(const nlohmann::json& value, bool value_is_on_disk);
  // Runs the normalisers in their order; answers whether one changed the
  // record (hydration excluded).
  bool normalise(AppSettings& settings, bool with_profile);
  void hydrate(AppSettings& settings);
  bool ensure_profile(AppSettings& settings);
  // Keeps a record a persist refused as this process's session record.
  // Called under the record's lock.
  void keep_for_session(const AppSettings& settings);
  // get_settings and get_settings_fast: a fresh read when the record's lock
  // is free (or the caller may wait), the committed record otherwise.
  AppSettings read_settings(bool with_profile);
  // Called under the record's lock with what a read answers now.
  void commit(const AppSettings& settings);
  // Called under the record's lock after the record was read or written:
  // updates keeping() and tells the listener of a change.
  void publish_keeping();
  void retry_in_background();
  security::SecretRead digest_read() const {
    return probing_ ? security::SecretRead::Retry : security::SecretRead::Fresh;
  }
  std::shared_ptr<const AppSettings> committed() const;

  SettingsStoreContext context_;
  std::recursive_mutex transaction_mutex_;
  std::recursive_mutex record_mutex_;
  std::atomic<bool> profile_left_to_refresh_{false};
  mutable std::mutex integrity_mutex_;  // SETTINGS_INTEGRITY_LOCK
  bool integrity_broken_ = false;       // guarded by integrity_mutex_
  // Guarded by integrity_mutex_:
  // the digest the secure store holds as current, when this process knows it;
  std::optional<std::string> kept_digest_;
  // the digest of the latest value this process trusted or stored;
  std::optional<std::string> trusted_digest_;
  // whether the file of kept_digest_ is known to be on disk, so that the next
  // persist may keep that digest as the previous one.
  bool kept_digest_on_disk_ = false;
  // The record answered while the stored one cannot be verified or a save
  // is refused, with the changes made since; guarded by record_mutex_.
  std::optional<AppSettings> session_;
  // session_ holds a record a persist refused (no secure store to keep its
  // digest): it is answered by every read and saved by the next write that
  // succeeds. Guarded by record_mutex_.
  bool unpersisted_ = false;
  // The latest read could not check the stored record. Guarded by
  // record_mutex_.
  bool unverifiable_ = false;
  // session_ is held because the file could not be saved (the keyring took
  // its digest). Guarded by record_mutex_.
  bool save_failed_ = false;
  // The record a write is storing (API keys blanked, as the file will hold
  // it), answered by reads until the write ends. Guarded by record_mutex_.
  std::optional<AppSettings> in_flight_;
  // The stored record as the latest check found it trusted and read it (API
  // keys blanked), while the file and the store's values are unchanged
  // since; and the file as this store last read or wrote it. Guarded by
  // record_mutex_.
  std::optional<AppSettings> checked_;
  std::optional<FileStamp> disk_stamp_;
  // Set while retry_keyring asks the keyring.
  std::atomic<bool> probing_{false};
  std::atomic<SettingsKeeping> keeping_{SettingsKeeping::Saved};
  std::mutex listener_mutex_;
  std::function<void(SettingsKeeping)> keeping_listener_;
  // The retry thread; guarded by retry_mutex_.
  std::mutex retry_mutex_;
  std::condition_variable retry_wake_;
  std::thread retry_thread_;
  bool retry_running_ = false;
  bool stopping_ = false;
  // Whether the refusal to persist and the failure to verify were already
  // reported at warning level in this process.
  std::atomic<bool> refusal_logged_{false};
  std::atomic<bool> unverifiable_logged_{false};
  // What the latest read or write answered; a leaf
  // lock, held only to copy the pointer.
  mutable std::mutex committed_mutex_;
  std::shared_ptr<const AppSettings> committed_;
};

// The machine-profile normaliser: refreshes a profile measured by this
// application version and backend, otherwise measures the machine anew
// (`system_info` null: no facts, every fallback). True when it changed.
bool ensure_adaptive_profile(const os::SystemInfo* system_info, const Clock& clock, std::string_view app_version,
                             AppSettings& settings);

// The current schema version and the migrations towards it; true when the
// version changed.
bool migrate_settings(AppSettings& settings);

// Process-wide entry points over the SettingsStore registered in the
// shell's state. Without one they answer the defaults and write nothing
// (with an error logged), so a caller never crashes on a missing store.
void install_settings_store(const shell::AppHandle& app, std::shared_ptr<SettingsStore> store);
std::shared_ptr<SettingsStore> settings_store(const shell::AppHandle& app);

AppSettings get_settings(const shell::AppHandle& app);
AppSettings get_settings_fast(const shell::AppHandle& app);
void write_settings(const shell::AppHandle& app, const AppSettings& settings);
BindingsMap get_bindings(const shell::AppHandle& app);
AppSettings update_settings(const shell::AppHandle& app, const std::function<void(AppSettings&)>& change);
AppSettings load_or_create_app_settings(const shell::AppHandle& app);
// Body of the detached start-up thread; `app` is the thread's own copy.
void refresh_adaptive_profile_in_background(shell::AppHandle app);

}  // namespace brindlow::settings
