#pragma once
// The text pipeline that runs once per dictation between recognition and
// insertion (rule stages, at most one language-model step, the voice-profile
// update). The stop of a dictation reaches it through this interface, found
// in the application state, so the dictation pipeline does not link the
// language-model clients.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "context/app_context.h"
#include "observability/pipeline_profiler.h"

namespace brindlow::shell {
class AppHandle;
}

namespace brindlow::text {

struct PostProcessingInput {
  std::string transcription;
  std::span<const float> samples;  // the dictation's recording, 16 kHz mono
  bool post_process = false;       // the standard language-model step is asked for
  std::optional<std::uint8_t> selected_action_key;
  std::uint64_t operation_id = 0;
  std::uint64_t telemetry_session_id = 0;
  std::shared_ptr<observability::SharedPipelineProfiler> profiler;  // may be null
  std::optional<context::AppTranscriptionContext> app_context;
  std::optional<std::string> language_drift_name;  // e.g. "French"
};

struct ProcessedTranscription {
  std::string final_text;
  std::optional<std::string> post_processed_text;
  std::optional<std::string> post_process_prompt;
};

// Never fails: any stage that cannot run leaves the text as it stood.
class PostProcessingStep {
 public:
  virtual ~PostProcessingStep() = default;
  virtual ProcessedTranscription process_transcription_text(shell::AppHandle& app, const PostProcessingInput& input) = 0;
};

}  // namespace brindlow::text
