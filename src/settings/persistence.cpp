/*
 * Loads the settings record, decides whether what the file holds may be used, repairs it and
 * answers copies of it. A read goes through load_stored, which picks the record and says whether
 * the stored one may be replaced, then normalise, then commit, which leaves the answer for readers
 * that must not wait. The start-up load takes the same path but also adds bindings, migrates
 * versions and rewrites model ids. A record loaded with neither from_store nor needs_persist set
 * must not be written back, since that would destroy a file that could not be checked or kept.
 */
#include "settings/persistence.h"

#include "settings/committed_read.h"
#include "settings/persistence_impl.h"

#include <sys/stat.h>

#include <utility>

#include "common/debug_text.h"
#include "common/json/codec.h"
#include "common/log.h"
#include "common/unicode.h"
#include "security/external_script.h"
#include "settings/machine_profile.h"
#include "security/secret_migration.h"
#include "settings/defaults.h"
#include "shell/shell.h"

namespace brindlow::settings {
namespace {

const logging::Logger LOG("brindlow_app_lib::settings::persistence");
const logging::Logger SETTINGS_LOG("brindlow_app_lib::settings");

// Set for the calls of read_settings_without_waiting on this thread.
thread_local bool reading_without_waiting = false;

std::string_view recording_mode_variant(RecordingMode mode) {
  switch (mode) {
    case RecordingMode::Toggle: return "Toggle";
    case RecordingMode::PushToTalk: return "PushToTalk";
    case RecordingMode::AlwaysOn: return "AlwaysOn";
  }
  return "Toggle";
}

std::string trimmed_model_id(std::string_view id) { return std::string(unicode::trim_white_space(id)); }

// Replaces `id` by its canonical form when the text differs.
void canonicalise(const std::function<std::string(std::string_view)>& canonical, std::string& id) {
  // An empty function object would throw when called, so without a canonicaliser the id is only
  // trimmed.
  std::string next = canonical ? canonical(id) : trimmed_model_id(id);
  if (next != id) id = std::move(next);
}

// Builds the whole profile from a fresh measurement. The active runtime model is not set here; a
// later refresh_profile_identity copies a non-empty selected model into it.
AdaptiveMachineProfile profile_from(const MachineMeasurement& m, std::string_view app_version) {
  AdaptiveMachineProfile p;
  p.profile_schema_version = PROFILE_SCHEMA_VERSION;
  p.app_version = std::string(app_version);
  p.backend_version = PROFILE_BACKEND_VERSION;
  p.machine_score_details = m.scores;
  p.machine_tier = m.tier;
  p.cpu_brand = m.cpu_brand;
  p.logical_cores = m.logical_cores;
  p.total_memory_gb = m.total_memory_gb;
  p.low_power_cpu = m.low_power_cpu;
  p.gpu_detected = true;
  p.gpu_kind = GpuKind::Unknown;
  p.npu_detected = false;
  p.npu_kind = NpuKind::None;
  p.copilot_plus_detected = false;
  p.power_mode = PowerMode::Unknown;
  p.thermal_degraded = false;
  p.runtime_power_snapshot_at = m.runtime_power_snapshot_at;
  p.recommended_model_id = RECOMMENDED_MODEL_ID;
  return p;
}

}  // namespace

bool ensure_adaptive_profile(const os::SystemInfo* system_info, const Clock& clock, std::string_view app_version,
                             AppSettings& settings) {
  auto& stored = settings.adaptive_machine_profile;
  if (stored) {
    // The values are matched to ProfileIdentity by position, and neighbouring fields share a type,
    // so a changed order there would compile and silently swap them.
    ProfileIdentity identity{stored->profile_schema_version, stored->app_version,
                                       stored->backend_version,        stored->recommended_model_id,
                                       stored->secondary_model_id,     stored->active_runtime_model_id};
    if (!profile_needs_measurement(settings.adaptive_profile_applied, &identity, app_version)) {
      if (!refresh_profile_identity(identity, app_version, settings.selected_model)) return false;
      // Only the identity fields are copied back; the scores, tier and hardware values keep the
      // earlier measurement.
      stored->profile_schema_version = identity.profile_schema_version;
      stored->app_version = identity.app_version;
      stored->backend_version = identity.backend_version;
      stored->recommended_model_id = identity.recommended_model_id;
      stored->secondary_model_id = identity.secondary_model_id;
      stored->active_runtime_model_id = identity.active_runtime_model_id;
      return true;
    }
  }
  MachineMeasurement measured;
  if (system_info) {
    measured = measure_machine(*system_info, clock);
  } else {
    // Without a source of facts only the time is filled in, and score_machine takes its fallbacks
    // for the rest.
    MachineFacts facts;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.system_now().time_since_epoch()).count();
    facts.now_ms = ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
    measured = score_machine(facts);
  }
  settings.adaptive_machine_profile = profile_from(measured, app_version);
  // profile_needs_measurement demands this flag, so without it every read that includes the
  // profile step would measure the machine again.
  settings.adaptive_profile_applied = true;
  return true;
}

// The steps run in sequence and each raises the version by one, so a record at version 0 passes
// through both in a single call. A record at version 2 or above is left untouched.
bool migrate_settings(AppSettings& settings) {
  const std::uint32_t before = settings.settings_version;
  if (settings.settings_version == 0) {
    // Always-on wins when both old flags are set; with neither set the mode becomes Toggle.
    settings.recording_mode = settings.always_on_microphone ? RecordingMode::AlwaysOn
                              : settings.push_to_talk       ? RecordingMode::PushToTalk
                                                            : RecordingMode::Toggle;
    settings.settings_version = 1;
    SETTINGS_LOG.debug("Settings migrated v0→v1: recording_mode = {}", recording_mode_variant(settings.recording_mode));
  }
  if (settings.settings_version == 1) {
    const std::string original = settings.app_language;
    settings.app_language = std::string(unicode::trim_white_space(original));
    // A separator marks a locale such as "fr-FR" rather than a plain language such as "fr", which
    // is only trimmed. The locale is replaced by "en", so the language derived from it has to be
    // worked out first, from the text as it was stored.
    if (settings.app_language.find_first_of("-_") != std::string::npos) {
      const std::string derived = preferred_transcription_language_from_locale(original);
      settings.app_language = "en";
      // Only a transcription language equal to the one derived from the old locale follows the
      // change to "en"; one that differs was not derived from it and is kept.
      if (settings.selected_language == derived) {
        settings.selected_language = preferred_transcription_language_from_locale("en");
      }
      SETTINGS_LOG.debug("Settings migrated v1->v2: app_language = {}, selected_language = {}",
                         debug_quoted(settings.app_language), debug_quoted(settings.selected_language));
    }
    settings.settings_version = 2;
  }
  return settings.settings_version != before;
}

SettingsStore::SettingsStore(SettingsStoreContext context) : context_(std::move(context)) {
  // The clock is dereferenced without a check elsewhere, so a missing one is replaced here.
  if (!context_.clock) context_.clock = std::make_shared<SystemClock>();
}

SettingsStore::~SettingsStore() {
  // The thread is taken out under the lock but joined after its release: a waiter on the condition
  // variable must take retry_mutex_ again before it can return, so joining with the lock held
  // could wait for ever.
  std::thread retry;
  {
    std::lock_guard lock(retry_mutex_);
    // Set under the mutex so that a waiter cannot miss it between testing the flag and going to
    // sleep.
    stopping_ = true;
    retry.swap(retry_thread_);
  }
  retry_wake_.notify_all();
  if (retry.joinable()) retry.join();
}

SettingsStore::FileStamp SettingsStore::stamp_of(const std::filesystem::path& file) {
  struct stat st {};
  FileStamp stamp;
  // A file that cannot be examined gives the default stamp, so two such results compare equal and
  // either differs from the stamp of an existing file.
  if (::stat(file.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::int64_t>(st.st_size);
  // Seconds and nanoseconds are joined into one number, so 2 s and 5 ns become 2000000005 and two
  // writes within the same second can still differ.
  stamp.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return stamp;
}

Result<std::filesystem::path> SettingsStore::set_aside(os::JsonFileStore& store, AsideReason reason,
                                                       const std::string& why) {
  auto aside = store.set_aside(*context_.clock, reason);
  if (aside) {
    note_store_set_aside({store.path(), *aside, why});
    // The checked record belonged to the content just moved away. The stamp is taken again so that
    // the next read does not mistake this store's own move for a change by another program.
    checked_.reset();
    disk_stamp_ = stamp_of(store.path());
  }
  return aside;
}

// Chooses the record in a fixed order: an unsaved one, one being written, the checked copy, and
// last the stored value after a trust check. It writes no settings itself; needs_persist asks the
// caller to store the defaults. Must run under the record's lock, since it changes session_,
// checked_ and disk_stamp_.
SettingsStore::Loaded SettingsStore::load_stored(bool log_parse_failure) {
  Loaded loaded;
  auto opened = context_.stores->open(SETTINGS_STORE_FILE);
  if (!opened) {
    LOG.error("[settings] Failed to initialize settings store: {}", opened.error());
    loaded.settings = session_ ? *session_ : get_default_settings();
    return loaded;
  }
  loaded.store = *opened;
  if (unpersisted_ && session_) {
    // What this process could not save is newer than anything on disk; it
    // stands until a save succeeds, and reads do not retry the save.
    loaded.settings = *session_;
    return loaded;
  }
  if (in_flight_) {
    // A write is storing this; it repairs nothing and is stored already.
    loaded.settings = *in_flight_;
    return loaded;
  }
  // Taken only after the returns above, so the file is not compared while this store is itself
  // writing it.
  const FileStamp now = stamp_of(loaded.store->path());
  // The first load has nothing to compare with and only remembers the stamp.
  if (!disk_stamp_) {
    disk_stamp_ = now;
  } else if (now != *disk_stamp_ && loaded.store->holds_disk_content()) {
    // Another program wrote the file: what it holds now is read and checked
    // like any stored record. Values whose save failed are never dropped
    // for it.
    checked_.reset();
    // This stamp dates from before the reopening, so an edit that lands in between still differs
    // at the next read and is picked up then.
    disk_stamp_ = now;
    if (auto reopened = context_.stores->reopen(SETTINGS_STORE_FILE)) {
      loaded.store = *reopened;
    } else {
      LOG.error("[settings] Failed to read the changed settings store: {}", reopened.error());
    }
  }
  // A broken integrity lock rules out the shortcut, so the value goes through the trust check
  // again. Otherwise the file is unchanged since its check, and a session record left from a time
  // when it could not be verified is dropped.
  if (checked_ && !integrity_lock_broken()) {
    unverifiable_ = false;
    session_.reset();
    loaded.settings = *checked_;
    loaded.from_store = true;
    return loaded;
  }
  const bool on_disk = loaded.store->holds_disk_content();
  const std::optional<nlohmann::json> value = loaded.store->get(SETTINGS_STORE_KEY);
  if (!value) {
    session_.reset();
    loaded.settings = get_default_settings();
    // A store with no content at all, as on a first start, has nothing to preserve and goes
    // straight to storing the defaults.
    if (!loaded.store->empty()) {
      // Not a settings store at all (another file copied over it): it may
      // be the person's, so it is kept beside the store, not written over.
      auto aside = set_aside(*loaded.store, AsideReason::Corrupt, "does not hold settings");
      if (!aside) {
        LOG.error("The settings store holds no settings and could not be set aside ({}); running on defaults "
                  "without writing them",
                  aside.error());
        // Neither flag is set on this return, which is what keeps the caller from writing over the
        // file.
        return loaded;
      }
      LOG.warn("The settings store holds no settings; kept it as '{}' and restored the defaults", aside->string());
    }
    loaded.needs_persist = true;
    return loaded;
  }
  switch (check_settings_value(*value, on_disk)) {
    case TrustVerdict::Rejected: {
      unverifiable_ = false;
      session_.reset();
      loaded.settings = get_default_settings();
      // The file may be the user's own edit: nothing of it is believed, but
      // it is kept beside the store before the defaults take its place.
      auto aside = set_aside(*loaded.store, AsideReason::Untrusted,
                             "does not match the integrity digest kept in the keyring, so none of it is used");
      if (!aside) {
        LOG.error("Untrusted settings could not be set aside ({}); running on defaults without writing them",
                  aside.error());
        return loaded;
      }
      LOG.warn("Kept the untrusted settings as '{}'; none of them is used", aside->string());
      loaded.needs_persist = true;
      return loaded;
    }
    case TrustVerdict::Unverifiable:
      // This process's own changes since, kept in memory (update_settings).
      unverifiable_ = true;
      // The flags stay unset here too, so the stored record survives until it can be checked.
      loaded.settings = session_ ? *session_ : get_default_settings();
      return loaded;
    case TrustVerdict::Trusted:
      unverifiable_ = false;
      session_.reset();
      break;
  }
  Result<AppSettings> read = json::from_value<AppSettings>(*value);
  if (!read) {
    if (log_parse_failure) LOG.warn("Failed to parse settings: {}", read.error());
    loaded.settings = get_default_settings();
    // The record is the user's even when this version cannot read it: it is
    // kept beside the store before the defaults take its place.
    auto aside = set_aside(*loaded.store, AsideReason::Corrupt, "cannot be read by this version (" + read.error() + ")");
    if (!aside) {
      LOG.error("Stored settings cannot be read ({}) and could not be set aside ({}); running on defaults without "
                "writing them",
                read.error(), aside.error());
      return loaded;
    }
    LOG.warn("Stored settings cannot be read ({}); kept them as '{}' and restored the defaults", read.error(),
             aside->string());
    loaded.needs_persist = true;
    return loaded;
  }
  loaded.settings = std::move(read).value();
  loaded.from_store = true;
  // Only content known to be on disk is remembered, because the copy is later judged current by
  // comparing file stamps.
  if (on_disk) checked_ = loaded.settings;
  return loaded;
}

bool SettingsStore::ensure_profile(AppSettings& settings) {
  return ensure_adaptive_profile(context_.system_info.get(), *context_.clock, context_.app_version, settings);
}

void SettingsStore::hydrate(AppSettings& settings) {
  std::vector<std::string> ids;
  ids.reserve(settings.post_process_providers.size());
  for (const auto& provider : settings.post_process_providers) ids.push_back(provider.id);
  security::hydrate_secure_secrets(*context_.secure, ids, settings.post_process_api_keys,
                                   settings.cloud_transcription_provider_id, settings.cloud_transcription_api_keys);
}

// Runs the repairs and reports whether one of them changed the record. Each result goes into its
// own variable, because chaining the calls with || would skip the later ones after the first
// change.
bool SettingsStore::normalise(AppSettings& settings, bool with_profile) {
  auto& secure = *context_.secure;
  const bool secrets = security::migrate_plaintext_secrets_to_secure_store(secure, settings.post_process_api_keys,
                                                                            settings.cloud_transcription_api_keys);
  const bool post_process = ensure_post_process_defaults(settings);
  const bool cloud = ensure_cloud_transcription_defaults(settings);
  const bool language = ensure_selected_language_default(settings);
  // Here the short circuit is wanted: when the profile step is left out or deferred, the machine
  // must not be measured.
  const bool profile = with_profile && !profile_left_to_refresh_ && ensure_profile(settings);
  const bool script = security::sanitize_external_script_path(context_.paths, secure, settings.external_script_path);
  // Hydration comes last: keys filled in earlier would look like plaintext keys to the migration
  // step above. It does not count as a change, or reads with keys present would keep causing
  // saves.
  hydrate(settings);
  return secrets || post_process || cloud || language || profile || script;
}

AppSettings SettingsStore::read_normalised(bool with_profile, bool* stored_writable) {
  std::lock_guard record(record_mutex_);
  Loaded loaded = load_stored(false);
  if (stored_writable) *stored_writable = loaded.store && (loaded.from_store || loaded.needs_persist);
  // Without a store the record is answered as it stands, neither normalised nor given its API
  // keys.
  if (!loaded.store) return std::move(loaded.settings);
  // Unset when the stored record could not be verified or kept: nothing may
  // replace it.
  const bool writable = loaded.from_store || loaded.needs_persist;
  // A repair is stored only when no writer is at work: one that is will
  // store its own record, repaired by its own read, after this read.
  std::unique_lock transaction(transaction_mutex_, std::try_to_lock);
  // The transaction normally comes before the record's lock; taking it second cannot deadlock here
  // because the attempt never waits. The mutex is recursive, so a thread already holding the
  // transaction succeeds and stores its repairs.
  if (loaded.needs_persist && transaction.owns_lock()) persist_settings_payload(*loaded.store, loaded.settings);
  // normalise stands first in the condition because the answer needs its repairs and keys even
  // when nothing may be written.
  if (normalise(loaded.settings, with_profile) && writable && transaction.owns_lock()) {
    persist_settings_payload(*loaded.store, loaded.settings);
  }
  publish_keeping();
  return std::move(loaded.settings);
}

void SettingsStore::commit(const AppSettings& settings) {
  // The copy is made before the lock is taken, so readers wait only for the pointer swap. A reader
  // holding the previous pointer keeps a complete, unchanging record.
  auto record = std::make_shared<const AppSettings>(settings);
  std::lock_guard lock(committed_mutex_);
  committed_ = std::move(record);
}

std::shared_ptr<const AppSettings> SettingsStore::committed() const {
  std::lock_guard lock(committed_mutex_);
  return committed_;
}

AppSettings SettingsStore::read_settings(bool with_profile) {
  std::unique_lock record(record_mutex_, std::defer_lock);
  if (reading_without_waiting) {
    // Another thread is reading, perhaps checking a changed file against
    // the keyring: a reader that only shows the record answers the
    // committed one instead of waiting with it.
    if (!record.try_lock()) {
      // Before the first commit there is nothing to answer, so even this reader has to wait. A
      // committed record is returned as it is, whatever with_profile asks for.
      if (auto committed_record = committed()) return *committed_record;
      record.lock();
    }
  } else {
    record.lock();
  }
  AppSettings settings = read_normalised(with_profile);
  // Committing while the record's lock is still held keeps commits in the order of the reads, so
  // an older answer cannot replace a newer one.
  commit(settings);
  return settings;
}

AppSettings read_settings_without_waiting(SettingsStore& store) {
  // The destructor clears the flag even when the read throws; otherwise later ordinary reads on
  // this thread would also stop waiting.
  struct Scope {
    Scope() { reading_without_waiting = true; }
    ~Scope() { reading_without_waiting = false; }
  } scope;
  return store.get_settings();
}

std::function<AppSettings()> reader_without_waiting(std::shared_ptr<SettingsStore> store,
                                                    std::function<AppSettings()> fallback) {
  if (!store) return fallback;
  // The returned function shares ownership, so the store lives at least as long as the function
  // does.
  return [store = std::move(store)] { return read_settings_without_waiting(*store); };
}

AppSettings SettingsStore::get_settings() { return read_settings(true); }

AppSettings SettingsStore::get_settings_fast() { return read_settings(false); }

BindingsMap SettingsStore::get_bindings() { return get_settings().bindings; }

AppSettings SettingsStore::load_or_create_app_settings() {
  // The start-up load, before anyone else reads: held whole.
  std::lock_guard transaction(transaction_mutex_);
  std::lock_guard record(record_mutex_);
  Loaded loaded = load_stored(true);
  if (!loaded.store) return std::move(loaded.settings);
  AppSettings& settings = loaded.settings;
  const bool writable = loaded.from_store || loaded.needs_persist;

  if (loaded.from_store) {
    bool added = false;
    for (auto& [id, binding] : default_bindings()) {
      // An id already present keeps its stored binding, so a shortcut the user changed is not
      // reset to the default.
      if (settings.bindings.count(id) != 0) continue;
      LOG.debug("Adding missing binding: {}", id);
      settings.bindings.emplace(id, binding);
      added = true;
    }
    if (added) {
      LOG.debug("Settings updated with new bindings");
      persist_settings_payload(*loaded.store, settings);
    }
  } else if (loaded.needs_persist) {
    persist_settings_payload(*loaded.store, settings);
  }

  // Migration and the id rewrite belong to this load; read_normalised does neither. The version is
  // remembered to tell below whether a save is due.
  const std::uint32_t version = settings.settings_version;
  migrate_settings(settings);

  canonicalise(context_.canonical_model_id, settings.selected_model);
  if (auto& profile = settings.adaptive_machine_profile) {
    canonicalise(context_.canonical_model_id, profile->recommended_model_id);
    if (profile->secondary_model_id) canonicalise(context_.canonical_model_id, *profile->secondary_model_id);
    if (profile->active_runtime_model_id) {
      canonicalise(context_.canonical_model_id, *profile->active_runtime_model_id);
    }
  }

  // The migrated record is saved before normalising, so it reaches the file even if no normaliser
  // reports a change. The model ids are rewritten before either save, so both store the canonical
  // form.
  if (settings.settings_version != version && writable) persist_settings_payload(*loaded.store, settings);
  if (normalise(settings, true) && writable) persist_settings_payload(*loaded.store, settings);
  commit(settings);
  publish_keeping();
  return std::move(loaded.settings);
}

// --- process-wide entry points ---------------------------------------------

void install_settings_store(const shell::AppHandle& app, std::shared_ptr<SettingsStore> store) {
  app.manage<SettingsStore>(std::move(store));
}

std::shared_ptr<SettingsStore> settings_store(const shell::AppHandle& app) {
  // An empty handle is answered quietly, while a shell without a registered store is logged as an
  // error.
  if (!app) return nullptr;
  auto store = app.try_state<SettingsStore>();
  if (!store) LOG.error("[settings] Failed to initialize settings store: no settings store is registered");
  return store;
}

AppSettings get_settings(const shell::AppHandle& app) {
  auto store = settings_store(app);
  // These fallback defaults have not passed through normalise, so they carry neither a measured
  // profile nor keys from the secure store.
  return store ? store->get_settings() : get_default_settings();
}

AppSettings get_settings_fast(const shell::AppHandle& app) {
  auto store = settings_store(app);
  return store ? store->get_settings_fast() : get_default_settings();
}

void write_settings(const shell::AppHandle& app, const AppSettings& settings) {
  if (auto store = settings_store(app)) store->write_settings(settings);
}

BindingsMap get_bindings(const shell::AppHandle& app) { return get_settings(app).bindings; }

AppSettings update_settings(const shell::AppHandle& app, const std::function<void(AppSettings&)>& change) {
  auto store = settings_store(app);
  if (!store) {
    AppSettings settings = get_default_settings();
    // The change is still applied, so the caller gets its own edit back although nothing is
    // stored; the next call starts from the defaults again.
    change(settings);
    return settings;
  }
  return store->update_settings(change);
}

AppSettings load_or_create_app_settings(const shell::AppHandle& app) {
  auto store = settings_store(app);
  return store ? store->load_or_create_app_settings() : get_default_settings();
}

void refresh_adaptive_profile_in_background(shell::AppHandle app) {
  if (auto store = settings_store(app)) store->refresh_adaptive_profile_in_background();
}

}  // namespace brindlow::settings
