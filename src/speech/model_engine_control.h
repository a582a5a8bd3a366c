#pragma once
// What the speech model commands reach of the speech engine's owner and the
// dictation coordinator, which the setup step registers as shared state, and
// the front-end events of the model downloads. Without the two interfaces
// the engine counts as holding nothing and no dictation as running.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "startup/startup_warmup.h"
#include "shell/shell.h"

namespace brindlow::services {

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

// The download events of `ModelManager` as front-end events to every window.
std::function<void(const std::string&, const std::string&)> model_event_emitter(const shell::AppHandle& app);

}  // namespace brindlow::services
