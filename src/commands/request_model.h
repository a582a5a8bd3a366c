#pragma once
// The model a request on a recording runs with. The engine is emptied ten
// seconds after every dictation, so work on a file or a stored recording
// loads its model first, on the calling thread (disk work: never the main
// thread), and puts the model that was current before back when it ends,
// however it ends, unless that is the one it asked for; a failure never
// leaves later dictations on a model the user did not choose.

#include <optional>
#include <string>

#include "common/result.h"
#include "speech/transcription.h"

namespace brindlow::commands {

inline constexpr const char* NO_MODEL_INSTALLED_MESSAGE = "No speech model is installed: see Get started";

class RequestModel {
 public:
  // Remembers the current model; loads nothing yet.
  RequestModel(speech::TranscriptionManager& manager, std::string model_id);
  ~RequestModel();
  RequestModel(const RequestModel&) = delete;
  RequestModel& operator=(const RequestModel&) = delete;

  // Loads the model unless it is already resident. Errors: the load's.
  Result<void> load();

 private:
  speech::TranscriptionManager& manager_;
  std::string model_id_;
  std::optional<std::string> previous_;
};

// The model a new request uses when it names none: the resident one, else
// the selected one. Error: NO_MODEL_INSTALLED_MESSAGE when neither exists.
Result<std::string> model_for_request(const speech::TranscriptionManager& manager);

}  // namespace brindlow::commands
