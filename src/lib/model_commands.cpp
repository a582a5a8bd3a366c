/*
 * Answers the front end's speech-model commands on top of the shared `ModelManager`.
 * `manager_command` wraps each body: it decodes the id where one is wanted, looks up the manager,
 * rejects the call if either step fails, and otherwise leaves the answer to the body. Download,
 * cancel, selection and deletion are free functions that also work with an empty app handle. The
 * chosen model lives in the settings, and selection and deletion unload the engine when it should
 * no longer hold its model; the engine is looked up at call time and may be absent.
 */
#include "lib/model_commands.h"

#include "common/json/json.h"
#include "common/logging/log.h"
#include "common/panic.h"
#include "common/runtime.h"
#include "managers/audio.h"

namespace brindlow::lib {
namespace {

using managers::canonical_model_id;
using managers::ModelInfo;
using managers::ModelManager;

const logging::Logger LOG("brindlow_app_lib::commands::models");

// Sends the id as a bare JSON string. A failed emit is dropped on purpose, so a notification
// cannot fail the command that caused it.
void emit_id(const shell::AppHandle& app, const std::string& event, const std::string& id) {
  if (app) (void)app.emit(event, shell::Json(id));
}

// Gives nullopt both when no engine is registered and when the engine holds no model; callers
// cannot tell the two apart.
std::optional<std::string> engine_model(const shell::AppHandle& app) {
  auto engine = app ? app.try_state<ModelEngineControl>() : nullptr;
  return engine ? engine->current_model() : std::nullopt;
}

// Answers through the record codec, so records keep their member order and
// absent optionals are written as null.
template <class T>
void resolve_with_codec(shell::CommandCall& call, const T& value) {
  call.reply.resolve(json::to_compact(value));
}

// Runs the `state` parameter by hand, since these entries fill in `run` themselves instead of
// going through `command`.
Result<std::shared_ptr<ModelManager>> manager_of(const Invocation& in) {
  return state<ModelManager>("model_manager").supply(in);
}

// An asynchronous command whose body gets the manager and writes its own
// answer; `with_id` decodes "modelId" first.
template <class Body>
CommandEntry manager_command(std::string name, bool with_id, Body body) {
  CommandEntry entry;
  entry.name = name;
  entry.mode = CommandMode::Async;
  // This only describes the parameter; the decoding happens separately inside `run`, so both
  // places must use the same name.
  if (with_id) describe_params(entry, arg<std::string>("modelId"));
  entry.run = [name, with_id, body](shell::CommandCall& call, const shell::AppHandle& app) {
    Invocation in{name, call, app};
    std::string id;
    // Decoded before the manager lookup, so a bad argument is reported first. Without `with_id`
    // the body receives an empty string.
    if (with_id) {
      auto decoded = arg<std::string>("modelId").supply(in);
      if (decoded.is_err()) {
        call.reply.reject(decoded.error());
        return;
      }
      id = std::move(decoded).value();
    }
    auto manager = manager_of(in);
    if (manager.is_err()) {
      call.reply.reject(manager.error());
      return;
    }
    // From here the body owns the reply. The wrapper adds no answer of its own, so each path
    // through a body has to resolve or reject the call, or hand it on as `download_model` does.
    body(call, app, **manager, id);
  };
  return entry;
}

void answer(shell::CommandCall& call, const Result<void>& outcome) {
  if (outcome.is_err()) {
    call.reply.reject(outcome.error());
  } else {
    call.reply.resolve("null");
  }
}

}  // namespace

std::function<void(const std::string&, const std::string&)> model_event_emitter(const shell::AppHandle& app) {
  return [app](const std::string& event, const std::string& payload_json) {
    // With exceptions switched off, malformed text yields a discarded value instead of a throw,
    // and such an event is silently dropped.
    auto payload = shell::Json::parse(payload_json, nullptr, false);
    if (app && !payload.is_discarded()) (void)app.emit(event, payload);
  };
}

// Runs the transfer on the calling thread and returns its error before the settings are touched.
Result<void> download_model_command(const shell::AppHandle& app, ModelManager& models, const std::string& model_id) {
  const std::string id = canonical_model_id(model_id);
  BRINDLOW_TRY(models.download_model(id));
  // Also covers a model that was installed already, for which the download
  // itself selects nothing; a cancelled download is not downloaded.
  if (const auto& settings = models.settings()) {
    // Read after the transfer, so a choice made while it ran is seen and kept. With nothing
    // selected, a finished download of "b" stores "b"; with "a" selected, it leaves "a" in place.
    managers::ModelSettings current = settings->read();
    auto info = models.get_model_info(id);
    if (current.selected_model.empty() && info && info->is_downloaded) {
      current.selected_model = id;
      settings->write(current);
    }
  }
  if (app) refresh_startup_warmup_status(app, "model-downloaded");
  return ok();
}

void cancel_download_command(const shell::AppHandle& app, ModelManager& models, const std::string& model_id) {
  const std::string id = canonical_model_id(model_id);
  LOG.debug("ModelManager: cancel_download called for: {}", id);
  std::optional<std::string> filename;
  std::string flag_key = id;
  // The file name and the entry's own id are copied out here, and the flag is raised after the
  // callback has returned. For an unknown id the flag key stays the normalised id and no file name
  // is set.
  models.with_available_models([&](managers::ModelMap& map) {
    if (const ModelInfo* entry = managers::find_model(map, id)) {
      filename = entry->filename;
      flag_key = entry->id;
    }
  });
  // A missing download is only logged: the state reset and the event below still follow, so the
  // front end can leave its downloading display either way.
  if (models.raise_cancel_flag(flag_key)) {
    LOG.info("Cancellation flag set for: {}", id);
  } else {
    LOG.warn("No active download found for: {}", id);
  }
  // The mark is cleared and the status updated before the event goes out, so a window that reloads
  // the list on hearing it sees the new state.
  if (filename) models.set_downloading_state_for_filename(*filename, false);
  models.update_download_status();
  emit_id(app, "model-download-cancelled", id);
  LOG.info("Download cancellation initiated for: {}", id);
}

Result<void> set_active_model_command(const shell::AppHandle& app, ModelManager& models, const std::string& model_id) {
  const std::string id = canonical_model_id(model_id);
  auto info = models.get_model_info(id);
  if (!info) return err("Model not found: " + id);
  if (!info->is_downloaded) return err("Model not downloaded: " + id);

  // Reads the whole record and replaces one field, so the other settings survive. Without a
  // settings store nothing is saved, yet the command still succeeds.
  auto write_selection = [&] {
    if (const auto& settings = models.settings()) {
      managers::ModelSettings current = settings->read();
      current.selected_model = id;
      settings->write(current);
    }
  };

  // A running dictation keeps its engine and microphone: the choice is
  // stored now and takes effect with the next dictation.
  auto dictation = app ? app.try_state<ActiveDictationProbe>() : nullptr;
  if (dictation && dictation->active_operation_id()) {
    write_selection();
    refresh_startup_warmup_status(app, "active-model-deferred");
    return ok();
  }

  auto engine = app ? app.try_state<ModelEngineControl>() : nullptr;
  // Taken before the selection is written, so the comparison below uses the model held until now.
  const std::optional<std::string> held = engine ? engine->current_model() : std::nullopt;
  write_selection();
  // With "a" loaded and "b" chosen the engine is unloaded; choosing "b" again keeps it loaded. An
  // engine that is loaded but reports no id also counts as different, because an empty optional
  // never equals a string.
  if (engine && held != id && engine->engine_loaded()) engine->unload_model();
  if (auto audio = app ? app.try_state<managers::audio::AudioRecordingManager>() : nullptr) {
    // A microphone that cannot be refreshed is logged and no more: the selection is already stored
    // and stands.
    if (auto refreshed = audio->update_selected_device(); refreshed.is_err()) {
      LOG.warn("Failed to refresh microphone stream after model change to '{}': {}", id, refreshed.error());
    }
  }
  if (app) refresh_startup_warmup_status(app, "active-model-changed");
  return ok();
}

// Works in a fixed order: refuse during unpacking, stop a running download, release the engine and
// the selection, then remove the files. Each refusal returns before the engine, the selection or
// the files are touched.
Result<void> delete_model_command(const shell::AppHandle& app, ModelManager& models, const std::string& model_id) {
  const std::string id = canonical_model_id(model_id);
  auto info = models.get_model_info(id);
  if (!info) return err("Model not found: " + id);

  // Deleting under a running unpack would race its move into place; a
  // running transfer is stopped first so it cannot write the files back.
  if (models.is_extracting(info->id)) return err("Model is being extracted: " + id);
  // The flag is raised only if a download is running, so an idle model skips the wait. The wait
  // ends after 30,000 ms, that is 30 seconds, and then the deletion is given up.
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
      // Two ids can share one file. If "x" is selected and "y" is deleted, and both name the same
      // file, the selection goes too, because its file is about to disappear.
      selected = chosen && chosen->filename == info->filename;
    }
    if (selected) {
      // The engine lets go of the model and the selection is cleared before the files are removed,
      // so neither refers to files that have just gone.
      if (auto engine = app ? app.try_state<ModelEngineControl>() : nullptr) engine->unload_model();
      // Read again after the unload, so the write starts from the settings as they are now.
      managers::ModelSettings fresh = settings->read();
      fresh.selected_model.clear();
      settings->write(fresh);
    }
  }

  BRINDLOW_TRY(models.delete_model(id));
  // Deleting a model that was not selected leaves the warm-up alone.
  if (selected && app) request_startup_warmup(app, "model-deleted");
  return ok();
}

std::vector<CommandEntry> model_commands() {
  std::vector<CommandEntry> commands;
  commands.push_back(manager_command("get_available_models", false,
                                     [](shell::CommandCall& call, const shell::AppHandle&, ModelManager& models,
                                        const std::string&) { resolve_with_codec(call, models.get_available_models()); }));
  // The id goes to the lookup as given: the lookup trims and maps itself.
  commands.push_back(manager_command("get_model_info", true,
                                     [](shell::CommandCall& call, const shell::AppHandle&, ModelManager& models,
                                        const std::string& id) { resolve_with_codec(call, models.get_model_info(id)); }));
  commands.push_back(manager_command(
      "has_any_models_available", false,
      [](shell::CommandCall& call, const shell::AppHandle&, ModelManager& models, const std::string&) {
        bool any = false;
        for (const auto& m : models.get_available_models()) any = any || m.is_downloaded;
        resolve_with_codec(call, any);
      }));
  // Differs from the command above while a first download runs: with nothing installed and one
  // transfer under way, that one answers false and this one true.
  commands.push_back(manager_command(
      "has_any_models_or_downloads", false,
      [](shell::CommandCall& call, const shell::AppHandle&, ModelManager& models, const std::string&) {
        bool any = false;
        for (const auto& m : models.get_available_models()) any = any || m.is_downloaded || m.is_downloading;
        resolve_with_codec(call, any);
      }));
  commands.push_back(manager_command(
      "is_model_loading", false, [](shell::CommandCall& call, const shell::AppHandle& app, ModelManager&, const std::string&) {
        auto engine = app.try_state<ModelEngineControl>();
        resolve_with_codec(call, engine ? engine->is_loading() : false);
      }));
  commands.push_back(manager_command("get_transcription_model_status", false,
                                     [](shell::CommandCall& call, const shell::AppHandle& app, ModelManager&,
                                        const std::string&) { resolve_with_codec(call, engine_model(app)); }));
  // This is the stored choice, while `get_transcription_model_status` reports what the engine
  // holds. The two can differ, for example after a change deferred by a dictation. No settings
  // store and no selection both give an empty string.
  commands.push_back(manager_command(
      "get_current_model", false, [](shell::CommandCall& call, const shell::AppHandle&, ModelManager& models, const std::string&) {
        const auto& settings = models.settings();
        resolve_with_codec(call, settings ? settings->read().selected_model : std::string());
      }));
  // The call is moved into shared ownership because the wrapper's reference ends when this body
  // returns, while the task may still have to answer.
  commands.push_back(manager_command(
      "download_model", true,
      [](shell::CommandCall& call, const shell::AppHandle& app, ModelManager& models, const std::string& id) {
        // The transfer waits on the network and the disk for as long as the
        // download takes: it belongs on the blocking pool.
        auto owned = std::make_shared<shell::CommandCall>(std::move(call));
        // The task holds its own reference to the manager; `models` is only kept alive by the
        // wrapper for the length of this body.
        auto manager = app.try_state<ModelManager>();
        auto task = [owned, app, manager, id] {
          run_catching_panic([&] { answer(*owned, download_model_command(app, *manager, id)); });
        };
        // Without a registered runtime the download runs right here, and the command returns only
        // when it is over.
        if (auto runtime = app.try_state<AsyncRuntime>()) {
          runtime->spawn_blocking(std::move(task));
        } else {
          task();
        }
      }));
  commands.push_back(manager_command(
      "cancel_download", true, [](shell::CommandCall& call, const shell::AppHandle& app, ModelManager& models, const std::string& id) {
        // Answered as soon as cancellation has been requested, without waiting for the transfer to
        // end; only deletion waits for that.
        cancel_download_command(app, models, id);
        call.reply.resolve("null");
      }));
  commands.push_back(manager_command(
      "set_active_model", true, [](shell::CommandCall& call, const shell::AppHandle& app, ModelManager& models, const std::string& id) {
        answer(call, set_active_model_command(app, models, id));
      }));
  commands.push_back(manager_command(
      "delete_model", true, [](shell::CommandCall& call, const shell::AppHandle& app, ModelManager& models, const std::string& id) {
        answer(call, delete_model_command(app, models, id));
      }));
  return commands;
}

}  // namespace brindlow::lib
