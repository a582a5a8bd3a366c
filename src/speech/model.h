#pragma once
// The speech models on the disk: the catalogue entries with their download
// state (`ModelInfo`), the models folder layout, and `ModelManager`, which
// owns both for the life of the process.
//
// Layout inside the application data folder:
//   models/{filename}              installed model (a file, or a folder for
//                                  a directory model)
//   models/{filename}.partial      running or interrupted download
//   models/{filename}.extracting   archive being unpacked; a left-over one is
//                                  removed at the next status refresh
//   models/{filename}.vtenc        sealed artifact of a single-file model
//   models/{filename}.vtbundle     sealed artifact of a directory model
//   model-runtime-cache/{filename} the model's runtime cache entry
// `filename` is refused at catalogue read unless it is one plain path
// component, so none of these paths can leave its folder.
//
// Lock order: `available_models` first, then `extracting_models`; no
// operation takes them the other way round. Every public operation takes
// the map lock for its whole work and returns copies. The download
// (model_download.cpp) takes `available_models`, `cancel_flags` and
// `extracting_models` one at a time, each for a short lookup or update, and
// never holds one across network or file work.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_paths.h"
#include "common/clock.h"
#include "common/json/json.h"
#include "common/result.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::speech {

enum class EngineType : std::uint8_t { Parakeet };

const json::EnumTable<EngineType>& json_enum_table(EngineType);
// "Parakeet", the diagnostic form.
std::string debug_text(EngineType value);

// A catalogue model with its download state. A plain value: it leaves the
// manager's lock as a copy, never as a reference into the map.
struct ModelInfo {
  std::string id;
  std::string name;
  std::string description;
  std::string filename;
  std::optional<std::string> url;
  std::optional<std::string> expected_etag;
  std::optional<std::string> expected_sha256;
  std::uint64_t size_mb = 0;
  bool is_downloaded = false;
  bool is_downloading = false;
  std::uint64_t partial_size = 0;  // bytes of "{filename}.partial"
  bool is_directory = false;
  EngineType engine_type = EngineType::Parakeet;
  float accuracy_score = 0.0f;
  float speed_score = 0.0f;
  bool supports_translation = false;
  bool is_recommended = false;
  std::vector<std::string> supported_languages;
  bool is_custom = false;

  // Written to the front end with the members in declaration order, absent
  // optionals as null.
  static const json::Record<ModelInfo>& json_record();
  // "ModelInfo { id: \"...\", ..., is_custom: false }" for debug logs.
  std::string debug_text() const;
};

// Keyed by catalogue id. Iteration order is the ascending order of the ids;
// callers must not rely on any particular order beyond it being fixed.
using ModelMap = std::map<std::string, ModelInfo>;

inline constexpr std::string_view PARAKEET_V3_MODEL_ID = "parakeet-tdt-0.6b-v3-multilingual";
// Kept out of the front-end list and the automatic selection.
inline constexpr std::string_view LEGACY_PARAKEET_V3_ID = "parakeet-tdt-0.6b-v3";

// Trimmed id, with the legacy Parakeet V3 ids ("parakeet-tdt-0.6b-v3",
// "parakeet-tdt-0.6b-v3-int8", "parakeet-tdt-0.6b-v3-english") mapped to the
// catalogue id. Case-sensitive.
std::string canonical_model_id(std::string_view id);

// The entry for an id (canonical form first, then as given, trimmed) or for
// a file name; nullptr when none. The caller holds the map's lock.
const ModelInfo* find_model(const ModelMap& models, std::string_view key);
ModelInfo* find_model(ModelMap& models, std::string_view key);

struct RequiredModelFile {
  std::string_view name;
  std::uint64_t minimum_bytes;
};
// What a Parakeet V3 model folder must hold, in the order checked.
extern const std::vector<RequiredModelFile> REQUIRED_PARAKEET_V3_FILES;

// Checks a model folder. Ok at once for a folder of a model that is not one
// of the Parakeet V3 ids; otherwise every required file must be a regular
// file (links followed) of at least its minimum size. Errors:
//   "model directory does not exist: {dir}"
//   "missing required file '{name}' in {dir}"
//   "required path '{name}' is not a file in {dir}"
//   "file '{name}' is too small ({size} bytes, expected at least {min} bytes)"
//   or the file system's text when a file's metadata cannot be read.
Result<void> validate_directory_model_contents(std::string_view model_id,
                                               const std::filesystem::path& dir);

// The model-related part of the settings record: what the manager reads and
// rewrites. The application adapts its settings store to this interface.
struct MachineProfileModelIds {
  std::string recommended_model_id;
  std::optional<std::string> secondary_model_id;
  std::optional<std::string> active_runtime_model_id;

  bool operator==(const MachineProfileModelIds&) const = default;
};

struct ModelSettings {
  std::string selected_model;  // empty: nothing selected
  // Present when the settings hold an adaptive machine profile.
  std::optional<MachineProfileModelIds> machine_profile;

  bool operator==(const ModelSettings&) const = default;
};

// `read` answers a fresh copy at every call. `write` stores every field back
// into the current settings and persists them; `update` hands `change` the
// current fields and stores what it made of them, as one step. Both handle
// their own failures (the manager ignores the outcome). Must be usable from
// any thread.
//
// Other threads change these fields too (the background refresh of the
// machine profile's recommended ids, the user's selection), so a change of
// one field goes through `update` and decides on the values `change` is
// given: a `write` of what an earlier `read` answered would put the old
// values back over what was stored in between.
class ModelSettingsStore {
 public:
  virtual ~ModelSettingsStore() = default;
  virtual ModelSettings read() const = 0;
  virtual void write(const ModelSettings& settings) = 0;
  // Default: `read`, `change`, then `write` when the change changed
  // something; not one step, so a store shared between threads overrides it.
  virtual void update(const std::function<void(ModelSettings&)>& change);
  // `update` for a change nobody waits for (what the engine holds, recorded
  // after a load): a store whose writes may wait (a keyring taking a digest)
  // makes it on a thread of its own, changes in the order given, so the
  // caller never waits. Default: `update` at once.
  virtual void update_later(std::function<void(ModelSettings&)> change) { update(change); }
};

// Selects `model_id` when the current settings select nothing; true when it
// did. A selection stored meanwhile is kept.
bool select_when_none_selected(ModelSettingsStore& store, const std::string& model_id);

// What the application handle gives the manager.
struct ModelManagerContext {
  AppPaths paths;  // data_dir and resource_dir are used
  std::shared_ptr<ModelSettingsStore> settings;
  // The model asset server's base URL, prefixed to each entry's asset path;
  // empty means the build's setting.
  std::string model_asset_base_url;
  // Front-end events of the downloads: the event name and its payload as
  // compact JSON. May be called from any thread; unset: events are dropped.
  std::function<void(const std::string& event, const std::string& payload_json)> emit = nullptr;
  std::shared_ptr<Clock> clock = nullptr;  // null: the real clock
};

// The build's model asset base URL (its path ends in "/models").
std::string_view default_model_asset_base_url();

// The catalogue the manager starts from (model_catalog.h): the resource file
// or the built-in copy, validated, with each entry's URL under
// `model_asset_base_url`. Errors: read_catalog_json's and parse_catalog's.
Result<ModelMap> load_model_catalog(const AppPaths& paths, std::string_view model_asset_base_url);

// "resources/..." resolved inside the resource folder. Fails when the
// resource folder is not known.
Result<std::filesystem::path> resolve_resource_path(const AppPaths& paths, std::string_view relative);

using CancelFlags = std::map<std::string, std::shared_ptr<std::atomic<bool>>>;

// Thread-safety: every member function may be called from any thread.
// Whether the id is one plain folder name: no "/" and no "..". The runtime
// creates and writes the session cache folder, so an id must not steer it
// elsewhere.
bool names_one_cache_folder(std::string_view model_id);
// Where the recogniser's optimised sessions of a model are cached:
// {data_dir}/cache/parakeet/{model id}. None without a data folder or for an
// id that does not name one folder.
std::optional<std::filesystem::path> session_cache_folder(const std::filesystem::path& data_dir,
                                                          std::string_view model_id);

class ModelManager {
 public:
  // Lays out the folders, reads the catalogue, copies a shipped model file,
  // computes the download state and repairs the selection in the settings.
  // Errors: "Failed to get app data dir: ...", the catalogue's messages, or
  // the file system's text when a folder cannot be made or a file copied.
  static Result<std::shared_ptr<ModelManager>> create(ModelManagerContext context);

  ModelManager(const ModelManager&) = delete;
  ModelManager& operator=(const ModelManager&) = delete;

  const std::filesystem::path& models_dir() const { return models_dir_; }
  const std::filesystem::path& runtime_cache_dir() const { return runtime_cache_dir_; }

  // A copy of the entry found by `find_model`, or none.
  std::optional<ModelInfo> get_model_info(std::string_view model_id) const;

  // The front-end list: every entry but the legacy id, with
  // `is_recommended` set from the settings' machine profile (false for all
  // when there is none). Reads the settings before taking the lock.
  std::vector<ModelInfo> get_available_models() const;

  void set_downloading_state_for_filename(std::string_view filename, bool downloading);

  // Recomputes `is_downloaded`, `is_downloading` (always false afterwards)
  // and `partial_size` of every entry from the disk, and removes a left-over
  // unpacking folder of a model that is not being unpacked.
  void update_download_status();

  // The installed, complete model. Errors: "Model not found: {id}", "Model
  // not available: {id}", "Model is currently downloading: {id}", "Complete
  // model directory not found: {id}", "Model directory is incomplete:
  // {error}", "Complete model file not found: {id}" (id as given).
  Result<std::filesystem::path> get_model_path(std::string_view model_id) const;

  // Paths of a model's files, built from its catalogue file name.
  std::filesystem::path model_path(const ModelInfo& model) const;
  std::filesystem::path partial_path(const ModelInfo& model) const;
  std::filesystem::path extracting_path(const ModelInfo& model) const;
  // "{filename}.vtbundle" for a directory model, "{filename}.vtenc" otherwise.
  std::filesystem::path sealed_artifact_path(const ModelInfo& model) const;
  std::filesystem::path runtime_cache_path(const ModelInfo& model) const;

  // Runs `fn` on the map under its lock, for the download and delete
  // operations. `fn` must not call back into the manager.
  void with_available_models(const std::function<void(ModelMap&)>& fn);

  // Registries of running downloads: per catalogue id a cancellation flag,
  // and the ids being unpacked. Each behind its own lock. A flag lives
  // exactly as long as its download task; `ended` is notified whenever one
  // is removed.
  struct CancelRegistry {
    std::mutex mutex;
    CancelFlags flags;
    std::condition_variable ended;
  };
  struct ExtractingRegistry {
    std::mutex mutex;
    std::set<std::string> ids;
  };
  const std::shared_ptr<CancelRegistry>& cancel_flags() const { return cancel_flags_; }
  const std::shared_ptr<ExtractingRegistry>& extracting_models() const { return extracting_models_; }

  const std::shared_ptr<ModelSettingsStore>& settings() const { return settings_; }

  // ---- downloads (model_download.cpp)

  // Brings the model onto the disk: resumes "{filename}.partial" with a
  // range request, checks entity tag, length and SHA-256, installs the file
  // or unpacks the archive, refreshes the status and selects the model when
  // nothing is selected. `model_id` is already trimmed and normalised.
  // Succeeds also when the model was installed already or the download was
  // cancelled (the partial file stays). Blocking: runs for the whole
  // transfer, so callers run it on a blocking worker.
  // Errors (texts reach the front end): "Model not found: {id}", "No
  // download URL for model", "Model download URL must use https: {url}",
  // "Model is already downloading: {id}", "Missing ETag header for {id}",
  // "ETag mismatch for {id}: expected {e}, got {v}", "Failed to download
  // model: HTTP {status}", "Download incomplete: expected {n} bytes, got {m}
  // bytes", the digest messages, "Failed to extract archive: {error}",
  // "Extracted model files are invalid for '{id}': {error}", the HTTP
  // client's or the file system's text.
  Result<void> download_model(const std::string& model_id);

  // Raises the cancellation flag of the running download of that catalogue
  // id; false when none runs.
  bool raise_cancel_flag(const std::string& id);
  // Waits until no download of that catalogue id runs; false on timeout.
  bool wait_for_download_end(const std::string& id, std::chrono::milliseconds timeout);
  bool is_downloading(const std::string& id) const;
  bool is_extracting(const std::string& id) const;

  void emit_event(const std::string& event, const std::string& payload_json) const;

  // Removes the model's files: the model itself, its sealed artifact, its
  // partial file, its runtime cache entry and its session cache; a custom model also leaves
  // the catalogue, any other gets its status refreshed. Emits
  // "model-deleted" with `model_id` at the end. Errors: "Model not found:
  // {id}", or the file system's text of the first deletion that failed
  // (later steps are then skipped). Does not look at running downloads:
  // callers decide about those first.
  Result<void> delete_model(const std::string& model_id);

 private:
  ModelManager(std::filesystem::path models_dir, std::filesystem::path runtime_cache_dir,
               ModelMap models, std::shared_ptr<ModelSettingsStore> settings);

  struct DownloadMarks;
  // One download_model call, step by step (model_download.cpp).
  struct Download;
  Result<void> install_directory_model(const ModelInfo& model, const std::string& id);

  void update_download_status_locked();
  // The optimised sessions built from the model's files go with those
  // files: when they are deleted and when a download replaces them.
  void remove_session_cache(const std::string& model_id) const;
  void canonicalise_settings_ids();
  void repair_selection();

  std::filesystem::path models_dir_;
  std::filesystem::path runtime_cache_dir_;
  std::filesystem::path data_dir_;
  mutable std::mutex available_models_mutex_;
  ModelMap available_models_;
  std::shared_ptr<CancelRegistry> cancel_flags_;
  std::shared_ptr<ExtractingRegistry> extracting_models_;
  std::shared_ptr<ModelSettingsStore> settings_;
  std::function<void(const std::string&, const std::string&)> emit_;
  std::shared_ptr<Clock> clock_;
};

// Descriptions for the front-end catalogue.
const catalogue::NamedType& engine_type_type();
const catalogue::NamedType& model_info_type();

}  // namespace brindlow::speech
