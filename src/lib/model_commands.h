#pragma once
// The front-end commands of the speech models: listing, state queries,
// download, cancel, selection and deletion. Every command is asynchronous;
// `download_model` moves its transfer onto the runtime's blocking pool (when
// the runtime is registered as shared state), so a long download never
// holds a worker that short commands need.
//
// Ids given to download, cancel, delete and selection are normalised with
// `canonical_model_id`; events and settings carry the normalised id.
// Records (`ModelInfo`) are answered through the record codec, members in
// declaration order, absent optionals as null.
//
// The bodies work on the registered `ModelManager`; the speech engine and
// the dictation coordinator are reached through the two interfaces below,
// which their owners register as shared state. Without them the engine
// counts as holding nothing and no dictation as running.
// Log target: "brindlow_app_lib::commands::models".

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/invoke_handler.h"
#include "lib/startup_warmup.h"
#include "managers/model.h"
#include "shell/shell.h"

namespace brindlow::lib {

// What the model commands need of the speech engine's owner, beyond the
// warm-up's probe. Calls may come from any thread.
class ModelEngineControl : public TranscriptionEngineProbe {
 public:
  virtual bool is_loading() const = 0;
  // Drops the loaded engine and clears the current model id.
  virtual void unload_model() = 0;
};

// The dictation coordinator's view used to defer a model change.
class ActiveDictationProbe {
 public:
  virtual ~ActiveDictationProbe() = default;
  virtual std::optional<std::uint64_t> active_operation_id() const = 0;
};

// How long `delete_model` waits for a cancelled download to wind down.
inline constexpr std::chrono::milliseconds DELETE_WAITS_FOR_DOWNLOAD{30'000};

// The bodies, callable without the dispatcher.
Result<void> download_model_command(const shell::AppHandle& app, managers::ModelManager& models,
                                    const std::string& model_id);
void cancel_download_command(const shell::AppHandle& app, managers::ModelManager& models, const std::string& model_id);
// Errors: "Model not found: {id}", "Model not downloaded: {id}".
Result<void> set_active_model_command(const shell::AppHandle& app, managers::ModelManager& models,
                                      const std::string& model_id);
// Refuses while the model's archive is being unpacked ("Model is being
// extracted: {id}"); a running download of it is cancelled and waited for
// first ("Model download did not stop in time: {id}" when it does not).
// Errors otherwise: "Model not found: {id}", the file system's text.
Result<void> delete_model_command(const shell::AppHandle& app, managers::ModelManager& models,
                                  const std::string& model_id);

// get_available_models, get_model_info, has_any_models_available,
// has_any_models_or_downloads, is_model_loading,
// get_transcription_model_status, get_current_model, download_model,
// cancel_download, set_active_model, delete_model.
std::vector<CommandEntry> model_commands();

// The download events of `ModelManager` as front-end events to every window.
std::function<void(const std::string&, const std::string&)> model_event_emitter(const shell::AppHandle& app);

}  // namespace brindlow::lib
