/*
 * Keeps the model catalogue in step with the files on disk and with the stored settings.
 * ModelManager::create loads the catalogue, scans the disk for what is installed, rewrites legacy
 * ids in the settings and then repairs the selection; the later steps rely on the earlier ones.
 * Lookups go through find_model, which takes ids, aliases and file names, and the manager returns
 * copies because the entries may change once the mutex is released. get_model_path looks at the
 * disk again before it hands out a path, and a deletion ends with a rescan or the removal of the
 * entry.
 */
#include "speech/model.h"

#include "common/catalogue/catalogue.h"

#include <system_error>
#include <utility>

#include "common/debug_text.h"
#include "common/json/number_format.h"
#include "common/log.h"
#include "common/unicode.h"
#include "common/private_folders.h"

#ifndef BRINDLOW_MODEL_ASSET_BASE_URL
#error "BRINDLOW_MODEL_ASSET_BASE_URL comes from the build settings"
#endif

namespace brindlow::speech {
namespace fs = std::filesystem;

namespace {

const logging::Logger LOG("brindlow_app_lib::managers::model");

// The ids whose folders must hold the Parakeet V3 files. The int8 legacy id
// is deliberately absent: it only ever named the folder, never a model.
constexpr std::string_view VALIDATED_PARAKEET_V3_IDS[] = {
    "parakeet-tdt-0.6b-v3-multilingual", "parakeet-tdt-0.6b-v3-english", "parakeet-tdt-0.6b-v3"};

constexpr std::string_view LEGACY_PARAKEET_V3_IDS[] = {
    "parakeet-tdt-0.6b-v3", "parakeet-tdt-0.6b-v3-int8", "parakeet-tdt-0.6b-v3-english"};

std::string f32_text(float v) { return json::format_f32(v); }

// The suffix follows the whole name instead of replacing an extension: in "parakeet-tdt-0.6b-v3"
// the extension would be ".6b-v3", and replacing it would leave only "parakeet-tdt-0" in front of
// the suffix.
fs::path with_suffix(const fs::path& dir, const std::string& filename, std::string_view suffix) {
  return dir / (filename + std::string(suffix));
}

}  // namespace

// ------------------------------------------------------------------ records

const json::EnumTable<EngineType>& json_enum_table(EngineType) {
  static const json::EnumTable<EngineType> TABLE({{"Parakeet", EngineType::Parakeet}});
  return TABLE;
}

std::string debug_text(EngineType value) { return json::display_name(value); }

const json::Record<ModelInfo>& ModelInfo::json_record() {
  using M = ModelInfo;
  // These keys are the JSON form of a model, and model_info_type describes the same fields in the
  // same order. A field added to one needs adding to the other, and to debug_text.
  static const json::Record<M> RECORD("ModelInfo", {
      json::required("id", &M::id),
      json::required("name", &M::name),
      json::required("description", &M::description),
      json::required("filename", &M::filename),
      json::optional("url", &M::url),
      json::optional("expected_etag", &M::expected_etag),
      json::optional("expected_sha256", &M::expected_sha256),
      json::required("size_mb", &M::size_mb),
      json::required("is_downloaded", &M::is_downloaded),
      json::required("is_downloading", &M::is_downloading),
      json::required("partial_size", &M::partial_size),
      json::required("is_directory", &M::is_directory),
      json::required("engine_type", &M::engine_type),
      json::required("accuracy_score", &M::accuracy_score),
      json::required("speed_score", &M::speed_score),
      json::required("supports_translation", &M::supports_translation),
      json::required("is_recommended", &M::is_recommended),
      json::required("supported_languages", &M::supported_languages),
      json::required("is_custom", &M::is_custom),
  });
  return RECORD;
}

std::string ModelInfo::debug_text() const {
  std::string languages = "[";
  for (std::size_t i = 0; i < supported_languages.size(); ++i) {
    if (i) languages += ", ";
    languages += debug_quoted(supported_languages[i]);
  }
  languages += "]";
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  // The engine's text needs the speech:: qualifier: inside this method the plain name debug_text
  // finds the member, which takes no argument.
  return "ModelInfo { id: " + debug_quoted(id) + ", name: " + debug_quoted(name) +
         ", description: " + debug_quoted(description) + ", filename: " + debug_quoted(filename) +
         ", url: " + debug_option(url) + ", expected_etag: " + debug_option(expected_etag) +
         ", expected_sha256: " + debug_option(expected_sha256) + ", size_mb: " + std::to_string(size_mb) +
         ", is_downloaded: " + b(is_downloaded) + ", is_downloading: " + b(is_downloading) +
         ", partial_size: " + std::to_string(partial_size) + ", is_directory: " + b(is_directory) +
         ", engine_type: " + speech::debug_text(engine_type) + ", accuracy_score: " + f32_text(accuracy_score) +
         ", speed_score: " + f32_text(speed_score) + ", supports_translation: " + b(supports_translation) +
         ", is_recommended: " + b(is_recommended) + ", supported_languages: " + languages +
         ", is_custom: " + b(is_custom) + " }";
}

// ------------------------------------------------------------------ lookup

std::string canonical_model_id(std::string_view id) {
  // Surrounding white space goes first, so a padded " parakeet-tdt-0.6b-v3-int8 " is still
  // recognised as an alias. The comparison is exact in case, and an id that is no alias comes back
  // trimmed but otherwise unchanged.
  std::string_view trimmed = unicode::trim_white_space(id);
  for (auto legacy : LEGACY_PARAKEET_V3_IDS) {
    if (trimmed == legacy) return std::string(PARAKEET_V3_MODEL_ID);
  }
  return std::string(trimmed);
}

// Tries the canonical id, then the id as written, then the file name. The second try matters when
// the catalogue holds an entry under a legacy id but none under the canonical one. The result
// points into the map: it is null for an unknown key and holds only while the entry stays, so the
// manager copies it under its lock.
const ModelInfo* find_model(const ModelMap& models, std::string_view key) {
  std::string trimmed(unicode::trim_white_space(key));
  if (auto it = models.find(canonical_model_id(trimmed)); it != models.end()) return &it->second;
  if (auto it = models.find(trimmed); it != models.end()) return &it->second;
  for (const auto& [id, model] : models) {
    if (model.filename == trimmed) return &model;
  }
  return nullptr;
}

ModelInfo* find_model(ModelMap& models, std::string_view key) {
  // as_const selects the overload above; without it this function would call itself without end.
  // Casting const away is allowed because the map passed in is not const.
  return const_cast<ModelInfo*>(find_model(std::as_const(models), key));
}

// ------------------------------------------------------------------ validation

const std::vector<RequiredModelFile> REQUIRED_PARAKEET_V3_FILES = {
    {"encoder-model.int8.onnx", 100'000'000},
    {"decoder_joint-model.int8.onnx", 1'000'000},
    {"nemo128.onnx", 10'000},
    {"vocab.txt", 10'000},
    {"config.json", 10},
};

// Outside the listed ids an existing folder is enough. The id is compared exactly, with no alias
// folding, so callers pass the catalogue's own id.
Result<void> validate_directory_model_contents(std::string_view model_id, const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return err("model directory does not exist: " + dir.string());

  bool validated = false;
  for (auto id : VALIDATED_PARAKEET_V3_IDS) validated = validated || model_id == id;
  if (!validated) return ok();

  for (const auto& required : REQUIRED_PARAKEET_V3_FILES) {
    const fs::path path = dir / std::string(required.name);
    const std::string name(required.name);
    auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
      // A missing file can show as an error code or only as a not-found status; both give the same
      // text. Other failures, such as a denied folder, keep the system's message.
      if (!ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
        return err("missing required file '" + name + "' in " + dir.string());
      }
      return err(ec.message());
    }
    if (!fs::is_regular_file(status)) {
      return err("required path '" + name + "' is not a file in " + dir.string());
    }
    auto size = fs::file_size(path, ec);
    if (ec) return err(ec.message());
    // Catches files cut short, not altered ones, since no content is read. A vocab.txt of 9,999
    // bytes is refused and one of 10,000 passes.
    if (size < required.minimum_bytes) {
      return err("file '" + name + "' is too small (" + std::to_string(size) + " bytes, expected at least " +
                 std::to_string(required.minimum_bytes) + " bytes)");
    }
  }
  return ok();
}

// ------------------------------------------------------------------ paths

std::string_view default_model_asset_base_url() { return BRINDLOW_MODEL_ASSET_BASE_URL; }

Result<fs::path> resolve_resource_path(const AppPaths& paths, std::string_view relative) {
  if (paths.resource_dir.empty()) return err("the resource folder is not known");
  // The resource folder is itself the bundle's "resources" folder.
  constexpr std::string_view PREFIX = "resources/";
  if (relative.substr(0, PREFIX.size()) == PREFIX) relative.remove_prefix(PREFIX.size());
  return paths.resource_dir / fs::path(relative);
}

// This path and the four below derive from the file name, not the id, so entries with the same
// file name share their files on disk.
fs::path ModelManager::model_path(const ModelInfo& model) const { return models_dir_ / model.filename; }
fs::path ModelManager::partial_path(const ModelInfo& model) const {
  return with_suffix(models_dir_, model.filename, ".partial");
}
fs::path ModelManager::extracting_path(const ModelInfo& model) const {
  return with_suffix(models_dir_, model.filename, ".extracting");
}
fs::path ModelManager::sealed_artifact_path(const ModelInfo& model) const {
  return with_suffix(models_dir_, model.filename, model.is_directory ? ".vtbundle" : ".vtenc");
}
fs::path ModelManager::runtime_cache_path(const ModelInfo& model) const {
  return runtime_cache_dir_ / model.filename;
}

// The id becomes the last part of a folder that is deleted recursively. An empty id would name the
// parent of all session caches, and a slash or ".." could lead to another folder. The dots are
// refused anywhere, so "v1..2" fails as well.
bool names_one_cache_folder(std::string_view id) {
  return !id.empty() && id.find('/') == std::string_view::npos && id.find("..") == std::string_view::npos;
}

std::optional<fs::path> session_cache_folder(const fs::path& data_dir, std::string_view model_id) {
  if (data_dir.empty() || !names_one_cache_folder(model_id)) return std::nullopt;
  return data_dir / "cache" / "parakeet" / std::string(model_id);
}

void ModelManager::remove_session_cache(const std::string& model_id) const {
  const auto folder = session_cache_folder(data_dir_, model_id);
  if (!folder) return;
  std::error_code ec;
  // symlink_status looks at the name itself, so a link whose target is gone is still found and
  // removed.
  if (!fs::exists(fs::symlink_status(*folder, ec))) return;
  // A failure only costs disk space: the cache is keyed by the model file,
  // so what is left can never be used for another file.
  fs::remove_all(*folder, ec);
  if (ec) LOG.warn("Failed to remove the session cache of {}: {}", model_id, ec.message());
}

// ------------------------------------------------------------------ manager

ModelManager::ModelManager(fs::path models_dir, fs::path runtime_cache_dir, ModelMap models,
                           std::shared_ptr<ModelSettingsStore> settings)
    : models_dir_(std::move(models_dir)),
      runtime_cache_dir_(std::move(runtime_cache_dir)),
      available_models_(std::move(models)),
      cancel_flags_(std::make_shared<CancelRegistry>()),
      extracting_models_(std::make_shared<ExtractingRegistry>()),
      settings_(std::move(settings)) {}

Result<std::shared_ptr<ModelManager>> ModelManager::create(ModelManagerContext context) {
  if (context.paths.data_dir.empty()) return err("Failed to get app data dir: the home folder is not known");
  const fs::path models_dir = context.paths.data_dir / "models";
  const fs::path runtime_cache_dir = context.paths.data_dir / "model-runtime-cache";
  std::error_code ec;
  BRINDLOW_TRY(create_private_folder(models_dir));
  fs::create_directories(runtime_cache_dir, ec);
  if (ec) return err(ec.message());

  const std::string base_url =
      context.model_asset_base_url.empty() ? std::string(default_model_asset_base_url()) : context.model_asset_base_url;
  auto models = load_model_catalog(context.paths, base_url);
  BRINDLOW_TRY(models);

  std::shared_ptr<ModelManager> manager(
      new ModelManager(models_dir, runtime_cache_dir, std::move(*models), std::move(context.settings)));
  manager->data_dir_ = context.paths.data_dir;
  manager->emit_ = std::move(context.emit);
  manager->clock_ = context.clock ? std::move(context.clock) : Clock::real();
  // The order matters. The scan sets is_downloaded, which the automatic choice reads, and the ids
  // are made canonical first because that choice looks recommendations up by exact key.
  manager->update_download_status();
  manager->canonicalise_settings_ids();
  manager->repair_selection();
  return manager;
}

void ModelSettingsStore::update(const std::function<void(ModelSettings&)>& change) {
  // The change works on a copy and is written only when it made a difference, so a callback may
  // return early without causing a write.
  const ModelSettings before = read();
  ModelSettings after = before;
  change(after);
  if (after != before) write(after);
}

bool select_when_none_selected(ModelSettingsStore& store, const std::string& model_id) {
  bool selected = false;
  store.update([&](ModelSettings& settings) {
    // Tested inside the update, on the values this write is based on; an existing choice stays and
    // the function returns false.
    if (!settings.selected_model.empty()) return;
    settings.selected_model = model_id;
    selected = true;
  });
  return selected;
}

void ModelManager::canonicalise_settings_ids() {
  if (!settings_) return;
  // Settings that are already canonical compare equal afterwards, so nothing is written for them.
  settings_->update([](ModelSettings& settings) {
    auto canonicalise = [](std::string& id) { id = canonical_model_id(id); };
    if (!settings.selected_model.empty()) canonicalise(settings.selected_model);
    if (settings.machine_profile) {
      auto& profile = *settings.machine_profile;
      canonicalise(profile.recommended_model_id);
      if (profile.secondary_model_id) canonicalise(*profile.secondary_model_id);
      if (profile.active_runtime_model_id) canonicalise(*profile.active_runtime_model_id);
    }
  });
}

namespace {

// The model the selection falls back to, or none: the first recommendation
// the catalogue knows when it is installed, else the first installed model.
std::optional<std::pair<std::string, std::string>> automatic_choice(  // id, name
    const ModelMap& models, const std::optional<MachineProfileModelIds>& profile) {
  std::vector<std::string> candidates;
  if (profile) {
    candidates.push_back(profile->recommended_model_id);
    if (profile->secondary_model_id) candidates.push_back(*profile->secondary_model_id);
  }
  // Only the first recommendation the catalogue knows counts: when it is
  // not installed, any installed model beats the lower-ranked one.
  for (const auto& id : candidates) {
    // An exact lookup without alias folding. If the first recommendation is unknown to the
    // catalogue, the second is tried; if the first is known but not installed, the loop stops and
    // the search below takes the first installed model in map order, which may still happen to be
    // the second recommendation.
    auto it = models.find(id);
    if (it == models.end()) continue;
    if (it->second.is_downloaded) return std::pair(it->second.id, it->second.name);
    break;
  }
  for (const auto& [id, model] : models) {
    // The legacy entry is skipped here as it is in get_available_models, so this search does not
    // pick a model the list leaves out.
    if (model.id != LEGACY_PARAKEET_V3_ID && model.is_downloaded) return std::pair(model.id, model.name);
  }
  return std::nullopt;
}

}  // namespace

void ModelManager::repair_selection() {
  if (!settings_) return;
  ModelMap models;
  {
    std::lock_guard lock(available_models_mutex_);
    models = available_models_;
  }
  // Two steps, each deciding on the settings as they are at its write: a
  // selection stored meanwhile is the user's and is neither cleared nor
  // replaced.
  settings_->update([&](ModelSettings& settings) {
    // find_model accepts aliases and file names, so such a selection is kept. Being in the
    // catalogue is enough: a known model that is not installed stays selected too.
    if (settings.selected_model.empty() || find_model(models, settings.selected_model)) return;
    LOG.info("Selected model '{}' not found in available models, clearing selection", settings.selected_model);
    settings.selected_model.clear();
  });
  std::optional<std::string> selected;
  // Reads the settings anew and so also fills the selection cleared just above. When nothing is
  // installed it stays empty.
  settings_->update([&](ModelSettings& settings) {
    if (!settings.selected_model.empty()) return;
    auto chosen = automatic_choice(models, settings.machine_profile);
    if (!chosen) return;
    LOG.info("Auto-selecting model: {} ({})", chosen->first, chosen->second);
    settings.selected_model = chosen->first;
    selected = chosen->first;
  });
  if (selected) LOG.info("Successfully auto-selected model: {}", *selected);
}

std::optional<ModelInfo> ModelManager::get_model_info(std::string_view model_id) const {
  std::lock_guard lock(available_models_mutex_);
  const ModelInfo* model = find_model(available_models_, model_id);
  if (!model) return std::nullopt;
  return *model;
}

std::vector<ModelInfo> ModelManager::get_available_models() const {
  std::vector<std::string> recommended;
  if (settings_) {
    ModelSettings settings = settings_->read();
    if (settings.machine_profile) {
      recommended.push_back(settings.machine_profile->recommended_model_id);
      if (settings.machine_profile->secondary_model_id) recommended.push_back(*settings.machine_profile->secondary_model_id);
    }
  }
  std::vector<ModelInfo> out;
  std::lock_guard lock(available_models_mutex_);
  for (const auto& [id, model] : available_models_) {
    if (model.id == LEGACY_PARAKEET_V3_ID) continue;
    ModelInfo copy = model;
    copy.is_recommended = false;
    for (const auto& r : recommended) copy.is_recommended = copy.is_recommended || copy.id == r;
    out.push_back(std::move(copy));
  }
  return out;
}

// Matches by file name because several entries can stand for one file, and their states have to
// change together.
void ModelManager::set_downloading_state_for_filename(std::string_view filename, bool downloading) {
  std::lock_guard lock(available_models_mutex_);
  for (auto& [id, model] : available_models_) {
    if (model.filename == filename) model.is_downloading = downloading;
  }
}

void ModelManager::update_download_status() {
  std::lock_guard lock(available_models_mutex_);
  update_download_status_locked();
}

// The caller holds available_models_mutex_, since the entries are rewritten in place.
void ModelManager::update_download_status_locked() {
  for (auto& [id, model] : available_models_) {
    const fs::path path = model_path(model);
    std::error_code ec;
    if (model.is_directory) {
      const fs::path extracting = extracting_path(model);
      bool being_extracted = false;
      {
        // Taken while the model mutex is held. Code that needs both locks must take them in this
        // order, or two threads could wait for each other.
        std::lock_guard extracting_lock(extracting_models_->mutex);
        being_extracted = extracting_models_->ids.count(model.id) > 0;
      }
      // A leftover folder with no registered extraction comes from a run that stopped midway. The
      // registry test keeps a rescan from deleting the files of an extraction still going on.
      if (!being_extracted && fs::exists(fs::symlink_status(extracting, ec))) {
        LOG.warn("Cleaning up interrupted extraction for model: {}", model.id);
        // remove_all does not follow a link at that name: only the link goes.
        fs::remove_all(extracting, ec);
      }
      model.is_downloaded =
          fs::is_directory(path, ec) && validate_directory_model_contents(model.id, path).is_ok();
    } else {
      model.is_downloaded = fs::exists(path, ec);
    }
    model.is_downloading = false;
    // Without a partial file the call fails and the size is 0. file_size sets ec anew, so an error
    // from an earlier check does not carry over.
    auto partial = fs::file_size(partial_path(model), ec);
    model.partial_size = ec ? 0 : partial;
  }
}

Result<fs::path> ModelManager::get_model_path(std::string_view model_id) const {
  auto info = get_model_info(model_id);
  const std::string id(model_id);
  if (!info) return err("Model not found: " + id);
  if (!info->is_downloaded) return err("Model not available: " + id);
  if (info->is_downloading) return err("Model is currently downloading: " + id);
  const fs::path path = model_path(*info);
  std::error_code ec;
  // A partial file next to the finished one makes the model unavailable, for files and folders
  // alike. The catalogue's flags may be out of date, so the disk is looked at here as well.
  const bool partial_exists = fs::exists(partial_path(*info), ec);
  if (info->is_directory) {
    if (!fs::is_directory(path, ec) || partial_exists) return err("Complete model directory not found: " + id);
    // The catalogue id, not the caller's spelling: a legacy alias must not
    // skip the content check.
    auto valid = validate_directory_model_contents(info->id, path);
    if (valid.is_err()) return err("Model directory is incomplete: " + valid.error());
    return path;
  }
  if (!fs::exists(path, ec) || partial_exists) return err("Complete model file not found: " + id);
  return path;
}

// fn runs with the mutex held, so it must not call methods of the manager that lock it, such as
// get_model_info, nor keep references to entries afterwards.
void ModelManager::with_available_models(const std::function<void(ModelMap&)>& fn) {
  std::lock_guard lock(available_models_mutex_);
  fn(available_models_);
}

Result<void> ModelManager::delete_model(const std::string& model_id) {
  LOG.debug("ModelManager: delete_model called for: {}", model_id);
  std::optional<ModelInfo> found;
  {
    std::lock_guard lock(available_models_mutex_);
    if (const ModelInfo* entry = find_model(available_models_, model_id)) found = *entry;
  }
  if (!found) return err("Model not found: " + model_id);
  const ModelInfo& model = *found;
  const fs::path path = model_path(model);
  const fs::path sealed = sealed_artifact_path(model);
  const fs::path partial = partial_path(model);
  // The removals below return at the first failure and leave earlier ones done. As each tests for
  // its target first, a repeated call carries on with what is left.
  std::error_code ec;

  if (model.is_directory) {
    // A link standing for the folder is removed itself, never its target.
    if (fs::is_directory(path, ec)) {
      LOG.info("Deleting model directory at: {}", path.string());
      fs::remove_all(path, ec);
      if (ec) return err(ec.message());
    }
  } else if (fs::exists(fs::symlink_status(path, ec))) {
    LOG.info("Deleting model file at: {}", path.string());
    fs::remove(path, ec);
    if (ec) return err(ec.message());
  }
  if (fs::exists(fs::symlink_status(sealed, ec))) {
    LOG.info("Deleting sealed model artifact at: {}", sealed.string());
    fs::remove(sealed, ec);
    if (ec) return err(ec.message());
  }
  if (fs::exists(fs::symlink_status(partial, ec))) {
    LOG.info("Deleting partial file at: {}", partial.string());
    fs::remove(partial, ec);
    if (ec) return err(ec.message());
  }
  if (auto again = get_model_info(model_id)) {
    const fs::path cached = runtime_cache_path(*again);
    if (fs::exists(fs::symlink_status(cached, ec))) {
      if (again->is_directory) {
        fs::remove_all(cached, ec);
      } else {
        fs::remove(cached, ec);
      }
      if (ec) return err(ec.message());
    }
  }
  // Uses the entry's id, because model_id may be an alias or a file name.
  remove_session_cache(model.id);
  // A custom entry goes away with its files. A catalogue model stays listed, and the rescan marks
  // it as not installed; update_download_status locks the mutex itself, so it is called outside
  // the locked block.
  if (model.is_custom) {
    std::lock_guard lock(available_models_mutex_);
    available_models_.erase(model.id);
    LOG.debug("ModelManager: removed custom model from available models");
  } else {
    update_download_status();
    LOG.debug("ModelManager: download status updated");
  }
  // Reached only when no removal has failed, apart from that of the session cache, whose failure
  // is just logged. The event carries the id in the caller's spelling.
  emit_event("model-deleted", json::to_compact(model_id));
  return ok();
}

// Has to name the same values as json_enum_table, which holds their JSON names.
const catalogue::NamedType& engine_type_type() {
  static const catalogue::NamedType TYPE{
      "EngineType", "", {"src/speech/model.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::enum_definition("EngineType", {{"Parakeet"}});
      }};
  return TYPE;
}

const catalogue::NamedType& model_info_type() {
  // The three optional JSON fields appear as nullable here, and engine_type refers to the type
  // above instead of repeating its values.
  static const catalogue::NamedType TYPE{
      "ModelInfo", "", {"src/speech/model.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("ModelInfo", {
            {"id", catalogue::string_type()},
            {"name", catalogue::string_type()},
            {"description", catalogue::string_type()},
            {"filename", catalogue::string_type()},
            {"url", catalogue::nullable(catalogue::string_type())},
            {"expected_etag", catalogue::nullable(catalogue::string_type())},
            {"expected_sha256", catalogue::nullable(catalogue::string_type())},
            {"size_mb", catalogue::primitive(catalogue::PrimitiveKind::U64)},
            {"is_downloaded", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"is_downloading", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"partial_size", catalogue::primitive(catalogue::PrimitiveKind::U64)},
            {"is_directory", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"engine_type", catalogue::describe_reference(registry, engine_type_type())},
            {"accuracy_score", catalogue::primitive(catalogue::PrimitiveKind::F32)},
            {"speed_score", catalogue::primitive(catalogue::PrimitiveKind::F32)},
            {"supports_translation", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"is_recommended", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"supported_languages", catalogue::list_of(catalogue::string_type())},
            {"is_custom", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::speech
