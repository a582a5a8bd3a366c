#pragma once
// The stop of a dictation and the pipeline that turns its recording into
// inserted text.
//
// `stop_transcription_action` runs on the coordinator thread and returns at
// once: it checks that the stop belongs to the recording operation, moves it
// to stopping, gives the output mute back and spawns the pipeline on the
// asynchronous runtime. The pipeline stops the recorder, recognises the
// samples (the chunked session's assembly, the cloud service with the local
// engine as fallback, or one local request with a temporary fallback model
// and the French chunked route), repairs empty or partial results, routes
// note, meeting and agent dictations, runs post-processing and hands the
// text to insertion with a one-shot history job.
//
// Every step after a wait checks that the operation is still the active one
// and ends silently when it is not. A pipeline that ends without finishing
// its operation fails it with "pipeline-aborted" (unless insertion already
// took it over).
//
// Log target: "brindlow_app_lib::actions::transcribe".
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "dictation/dictation_seams.h"
#include "shell/shell.h"

namespace brindlow::dictation {

void stop_transcription_action(const shell::AppHandle& app, const std::string& binding_id, bool post_process);

// What an empty result is reported as: code, lifecycle detail, message.
struct EmptyTranscriptionReport {
  std::string code;
  std::string detail;
  std::string message;
};
EmptyTranscriptionReport empty_transcription_error(std::span<const float> samples);

// The stop registered for the shortcut actions.
class PipelineDictationStop final : public DictationStop {
 public:
  void stop_transcription_action(const shell::AppHandle& app, const std::string& binding_id,
                                 bool post_process) override {
    dictation::stop_transcription_action(app, binding_id, post_process);
  }
};

}  // namespace brindlow::dictation
