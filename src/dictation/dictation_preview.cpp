#include "dictation/dictation_preview.h"

#include <string>

#include "dictation/transcription_coordinator.h"
#include "common/unicode.h"
#include "observability/runtime_observability.h"

namespace brindlow::dictation {

bool is_operation_active(const shell::AppHandle& app, std::uint64_t operation_id) {
  auto coordinator = app.try_state<TranscriptionCoordinator>();
  return coordinator && coordinator->is_operation_live(operation_id);
}

void emit_transcription_preview(const shell::AppHandle& app, std::uint64_t operation_id, std::string_view stage,
                                std::string_view text) {
  const std::string trimmed(brindlow::unicode::trim_white_space(text));
  // A blank result (a chunked session that heard nothing) must not wipe the
  // last preview: that preview is what the finishing stage rescues.
  if (auto coordinator = app.try_state<TranscriptionCoordinator>(); coordinator && !trimmed.empty()) {
    coordinator->set_live_preview(operation_id, trimmed);
  }
  shell::Json payload{{"operation_id", operation_id}, {"stage", std::string(stage)}, {"stable", true},
                      {"text", trimmed.empty() ? shell::Json(nullptr) : shell::Json(trimmed)}};
  observability::emit_quietly(app, "transcription-preview", payload);
}

}  // namespace brindlow::dictation
