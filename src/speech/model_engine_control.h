#pragma once
// What the speech model commands reach of the speech engine's owner and the
// dictation coordinator, which the setup step registers as shared state, and
// the front-end events of the model downloads. Without the two interfaces
// the engine counts as holding nothing and no dictation as running.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/shell.h"

namespace brindlow::speech {

// What the start-up warm-up needs of the transcription engine. The engine's owner
// registers an implementation as shared state; until one is registered the
// engine counts as not loaded. Both calls may come from any thread.
class TranscriptionEngineProbe {
 public:
  virtual ~TranscriptionEngineProbe() = default;
  virtual std::optional<std::string> current_model() const = 0;
  virtual bool engine_loaded() const = 0;
};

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

}  // namespace brindlow::speech
