#include "commands/models/commands.h"

#include <chrono>

#include "commands/models/status.h"
#include "common/catalogue/catalogue.h"
#include "common/log.h"
#include "commands/app_settings_hooks.h"
#include "command_kit/command_declaration.h"
#include "speech/model_engine_control.h"
#include "startup/startup_warmup.h"
#include "audio/recording.h"
#include "speech/model.h"
#include "speech/transcription.h"
#include "settings/mod.h"

// Ids given to download, cancel, delete and selection are normalised with
// `canonical_model_id`; events and settings carry the normalised id.
namespace brindlow::commands::models {
namespace {

using speech::ActiveDictationProbe;
using command_kit::app_handle;
using command_kit::arg;
using command_kit::declare;
using speech::ModelEngineControl;
using command_kit::state;
using speech::canonical_model_id;
using speech::ModelInfo;
using speech::ModelManager;
using speech::TranscriptionManager;

using ModelsPtr = std::shared_ptr<ModelManager>;
using TranscriptionPtr = std::shared_ptr<TranscriptionManager>;

const logging::Logger LOG("brindlow_app_lib::commands::models");

constexpr command_kit::CommandMode ASYNC = command_kit::CommandMode::Async;
const auto MODELS = state<ModelManager>("model_manager");
const auto TRANSCRIPTION = state<TranscriptionManager>("transcription_manager");
const auto MODEL_ID = arg<std::string>("model_id");

// How long `delete_model` waits for a cancelled download to wind down.
constexpr std::chrono::milliseconds DELETE_WAITS_FOR_DOWNLOAD{30'000};

void emit_id(const shell::AppHandle& app, const std::string& event, const std::string& id) {
  if (app) (void)app.emit(event, shell::Json(id));
}

std::optional<std::string> engine_model(const shell::AppHandle& app) {
  auto engine = app ? app.try_state<ModelEngineControl>() : nullptr;
  return engine ? engine->current_model() : std::nullopt;
}

Result<void> download_model(const shell::AppHandle& app, ModelManager& models, const std::string& model_id) {
  const std::string id = canonical_model_id(model_id);
  BRINDLOW_TRY(models.download_model(id));
  // Also covers a model that was installed already, for which the download
  // itself selects nothing; a cancelled download is not downloaded.
  if (const auto& settings = models.settings()) {
    auto info = models.get_model_info(id);
    if (info && info->is_downloaded) speech::select_when_none_selected(*settings, id);
  }
  if (app) startup::refresh_startup_warmup_status(app, "model-downloaded");
  return ok();
}

void cancel_download(const shell::AppHandle& app, ModelManager& models, const std::string& model_id) {
  const std::string id = canonical_model_id(model_id);
  LOG.debug("ModelManager: cancel_download called for: {}", id);
  std::optional<std::string> filename;
  std::string flag_key = id;
  models.with_available_models([&](speech::ModelMap& map) {
    if (const ModelInfo* entry = speech::find_model(map, id)) {
      filename = entry->filename;
      flag_key = entry->id;
    }
  });
  if (models.raise_cancel_flag(flag_key)) {
    LOG.info("Cancellation flag set for: {}", id);
  } else {
    LOG.warn("No active download found for: {}", id);
  }
  if (filename) models.set_downloading_state_for_filename(*filename, false);
  models.update_download_status();
  emit_id(app, "model-download-cancelled", id);
  LOG.info("Download cancellation initiated for: {}", id);
}

// Errors: "Model not found: {id}", "Model not downloaded: {id}".
Result<void> set_active_model(const shell::AppHandle& app, ModelManager& models, const std::string& model_id) {
  const std::string id = canonical_model_id(model_id);
  auto info = models.get_model_info(id);
  if (!info) return err("Model not found: " + id);
  if (!info->is_downloaded) return err("Model not downloaded: " + id);

  auto write_selection = [&] {
    if (const auto& settings = models.settings()) {
      settings->update([&](speech::ModelSettings& current) { current.selected_model = id; });
    }
  };

  // A running dictation keeps its engine and microphone: the choice is
  // stored now and takes effect with the next dictation.
  auto dictation = app ? app.try_state<ActiveDictationProbe>() : nullptr;
  if (dictation && dictation->active_operation_id()) {
    write_selection();
    startup::refresh_startup_warmup_status(app, "active-model-deferred");
    return ok();
  }

  auto engine = app ? app.try_state<ModelEngineControl>() : nullptr;
  const std::optional<std::string> held = engine ? engine->current_model() : std::nullopt;
  write_selection();
  if (engine && held != id && engine->engine_loaded()) engine->unload_model();
  if (auto audio = app ? app.try_state<brindlow::audio::AudioRecordingManager>() : nullptr) {
    if (auto refreshed = audio->update_selected_device(); refreshed.is_err()) {
      LOG.warn("Failed to refresh microphone stream after model change to '{}': {}", id, refreshed.error());
    }
  }
  if (app) startup::refresh_startup_warmup_status(app, "active-model-changed");
  return ok();
}

// Refuses while the model's archive is being unpacked ("Model is being
// extracted: {id}"); a running download of it is cancelled and waited for
// first ("Model download did not stop in time: {id}" when it does not).
// Errors otherwise: "Model not found: {id}", the file system's text.
Result<void> delete_model(const shell::AppHandle& app, ModelManager& models, const std::string& model_id) {
  const std::string id = canonical_model_id(model_id);
  auto info = models.get_model_info(id);
  if (!info) return err("Model not found: " + id);

  // Deleting under a running unpack would race its move into place; a
  // running transfer is stopped first so it cannot write the files back.
  if (models.is_extracting(info->id)) return err("Model is being extracted: " + id);
  if (models.raise_cancel_flag(info->id)) {
    LOG.info("Cancelling the running download of {} before deleting it", id);
    if (!models.wait_for_download_end(info->id, DELETE_WAITS_FOR_DOWNLOAD)) {
      return err("Model download did not stop in time: " + id);
    }
  }

  bool selected = false;
  if (const auto& settings = models.settings()) {
    const std::string current = settings->read().selected_model;
    if (current == id) {
      selected = true;
    } else if (!current.empty()) {
      auto chosen = models.get_model_info(current);
      selected = chosen && chosen->filename == info->filename;
    }
    if (selected) {
      if (auto engine = app ? app.try_state<ModelEngineControl>() : nullptr) engine->unload_model();
      // Another model selected meanwhile stays selected.
      settings->update([&](speech::ModelSettings& fresh) {
        if (fresh.selected_model == current) fresh.selected_model.clear();
      });
    }
  }

  BRINDLOW_TRY(models.delete_model(id));
  if (selected && app) startup::request_startup_warmup(app, "model-deleted");
  return ok();
}

Result<bool> any_model(const ModelManager& models, bool count_downloads) {
  for (const auto& m : models.get_available_models()) {
    if (m.is_downloaded || (count_downloads && m.is_downloading)) return true;
  }
  return false;
}

Result<void> set_unload_timeout(const shell::AppHandle& app, brindlow::settings::ModelUnloadTimeout timeout) {
  auto hooks = commands::app_settings_hooks(app);
  if (hooks.is_err()) return std::move(hooks).take_error();
  // Only the setting: the idle watcher reads it at its next check.
  hooks->update([timeout](brindlow::settings::AppSettings& s) { s.model_unload_timeout = timeout; });
  return ok();
}

catalogue::ResultDescription no_answer(catalogue::TypeRegistry&) { return catalogue::no_result(); }

// The list, state and selection commands; every one runs as a task and
// needs the registered `ModelManager`.
void add_catalogue_commands(std::vector<command_kit::CommandDeclaration>& c) {
  c.push_back(declare(
      {.name = "get_available_models",
       .after = "get_adaptive_runtime_profile",
       .mode = ASYNC,
       .result = command_kit::fallible_record_list<speech::model_info_type>},
      [](ModelsPtr models) { return models->get_available_models(); }, MODELS));
  // The id goes to the lookup as given: the lookup trims and maps itself.
  c.push_back(declare(
      {.name = "get_model_info", .mode = ASYNC, .result = command_kit::fallible_nullable_record<speech::model_info_type>},
      [](const std::string& model_id, ModelsPtr models) { return models->get_model_info(model_id); }, MODEL_ID,
      MODELS));
  // The transfer waits on the network and the disk for as long as the
  // download takes.
  c.push_back(declare(
      {.name = "download_model", .mode = ASYNC, .blocking_pool = true},
      [](const shell::AppHandle& app, const std::string& model_id, ModelsPtr models) {
        return download_model(app, *models, model_id);
      },
      app_handle(), MODEL_ID, MODELS));
  c.push_back(declare(
      {.name = "delete_model", .mode = ASYNC},
      [](const shell::AppHandle& app, const std::string& model_id, ModelsPtr models) {
        return delete_model(app, *models, model_id);
      },
      app_handle(), MODEL_ID, MODELS));
  c.push_back(declare(
      {.name = "cancel_download", .mode = ASYNC},
      [](const shell::AppHandle& app, const std::string& model_id, ModelsPtr models) -> Result<void> {
        cancel_download(app, *models, model_id);
        return ok();
      },
      app_handle(), MODEL_ID, MODELS));
  // Writes the selection through the keyring and reopens the microphone:
  // on the ordered lane, so the model chosen last is the one stored.
  c.push_back(declare(
      {.name = "set_active_model", .mode = ASYNC, .in_call_order = true},
      [](const shell::AppHandle& app, const std::string& model_id, ModelsPtr models) {
        return set_active_model(app, *models, model_id);
      },
      app_handle(), MODEL_ID, MODELS));
  c.push_back(declare(
      {.name = "get_current_model", .mode = ASYNC},
      [](ModelsPtr models) -> Result<std::string> {
        const auto& settings = models->settings();
        return settings ? settings->read().selected_model : std::string();
      },
      MODELS));
  c.push_back(declare(
      {.name = "get_transcription_model_status", .mode = ASYNC},
      [](const shell::AppHandle& app, ModelsPtr) -> Result<std::optional<std::string>> { return engine_model(app); },
      app_handle(), MODELS));
  c.push_back(declare(
      {.name = "is_model_loading", .mode = ASYNC},
      [](const shell::AppHandle& app, ModelsPtr) -> Result<bool> {
        auto engine = app.try_state<ModelEngineControl>();
        return engine ? engine->is_loading() : false;
      },
      app_handle(), MODELS));
  c.push_back(declare(
      {.name = "has_any_models_available", .mode = ASYNC}, [](ModelsPtr models) { return any_model(*models, false); },
      MODELS));
  c.push_back(declare(
      {.name = "has_any_models_or_downloads", .mode = ASYNC}, [](ModelsPtr models) { return any_model(*models, true); },
      MODELS));
}

void add_engine_commands(std::vector<command_kit::CommandDeclaration>& c) {
  const auto timeout = arg<brindlow::settings::ModelUnloadTimeout>("timeout", &brindlow::settings::model_unload_timeout_type);
  // The front end reads no answer of it; a refusal (no settings) still
  // reaches the caller as an error. A settings write: the ordered lane.
  c.push_back(command_kit::declare_entry(
      {.name = "set_model_unload_timeout", .after = "probe_microphone_access", .result = no_answer, .in_call_order = true},
      [timeout](const AppPaths&) {
        return command_kit::command("set_model_unload_timeout", command_kit::CommandMode::Sync, set_unload_timeout, app_handle(),
                            timeout);
      },
      app_handle(), timeout));
  c.push_back(declare(
      {.name = "get_model_load_status", .result = command_kit::fallible_record<models::model_load_status_type>},
      [](TranscriptionPtr manager) { return models::get_model_load_status(*manager); }, TRANSCRIPTION));
  // The unload writes the machine profile's resident model, through the
  // keyring: off the main thread, and on the ordered lane with the other
  // settings writes.
  c.push_back(declare(
      {.name = "unload_model_manually", .in_call_order = true},
      [](TranscriptionPtr manager) -> Result<void> {
        manager->unload_model();
        return ok();
      },
      TRANSCRIPTION));
}

}  // namespace

std::vector<command_kit::CommandDeclaration> declarations() {
  std::vector<command_kit::CommandDeclaration> c;
  add_catalogue_commands(c);
  add_engine_commands(c);
  return c;
}

}  // namespace brindlow::commands::models
