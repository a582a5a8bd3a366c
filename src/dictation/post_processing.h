#pragma once
// The text pipeline between recognition and insertion, run once per
// dictation by the stop of the dictation: the rule stages, the choice of one
// post-processing mode, at most one language-model step, the voice-profile
// update. It never fails: a stage that cannot run leaves the text as it
// stood before that stage.
//
// Neighbours it reaches through the application state, each optional (absent
// means the step is skipped): the telemetry log, the insertion coordinator
// (lifecycle), the local language-model server (stopped after each
// language-model step), the voice profile and the user's compiled
// dictionary. Dictated text reaches the general log only as a count.
//
// Log target "brindlow_app_lib::actions::post_processing".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "text/post_processing_prompts.h"
#include "text/post_processing_step.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::dictation::post_processing {

using text::post_processing::PostProcessMode;

inline constexpr const char* VOICE_TO_CODE_ONBOARDING_EVENT = "voice-to-code-onboarding";
inline constexpr const char* EMAIL_AUTO_PROMPT_RECORD =
    "Built-in email auto prompt: organize the dictated text as a professional email.";

// The local language-model server's slot; registered by whoever runs it.
class LocalLlmServer {
 public:
  virtual ~LocalLlmServer() = default;
  // Stops the server if it runs; never fails.
  virtual void shutdown() = 0;
};

struct ModeInputs {
  bool snippet_matched = false;
  bool voice_to_code_enabled = false;
  bool code_context = false;
  bool selected_action_found = false;
  bool post_process = false;
};
// First match wins: snippet, voice-to-code in code, a selected action, the
// standard prompt, code context, otherwise none.
PostProcessMode decide_mode(const ModeInputs& inputs);

// What the pipeline reads and writes besides the application state. Unset
// functions use settings::get_settings and settings::update_settings; a
// change is always a read-change-write under the settings transaction.
struct PipelineDeps {
  std::shared_ptr<Clock> clock = Clock::real();
  std::function<settings::AppSettings()> read_settings;
  std::function<settings::AppSettings(const std::function<void(settings::AppSettings&)>&)> update_settings;
};

text::ProcessedTranscription process_transcription_text(const shell::AppHandle& app,
                                                           const text::PostProcessingInput& input,
                                                           const PipelineDeps& deps);

// The pipeline as the stop of a dictation finds it in the application state.
class PostProcessingPipeline final : public text::PostProcessingStep {
 public:
  explicit PostProcessingPipeline(PipelineDeps deps) : deps_(std::move(deps)) {}
  text::ProcessedTranscription process_transcription_text(shell::AppHandle& app,
                                                             const text::PostProcessingInput& input) override;

 private:
  PipelineDeps deps_;
};

}  // namespace brindlow::dictation::post_processing
