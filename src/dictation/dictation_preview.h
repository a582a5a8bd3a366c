#pragma once
// What every stage of a dictation asks of the operation it works for: is it
// still the coordinator's active one, and the live preview of its text. The
// chunked session (while recording) and the stop's pipeline (after it) both
// publish previews, so neither owns these.
//
// Thread-safety: both may be called from any thread.
#include <cstdint>
#include <string_view>

#include "shell/shell.h"

namespace brindlow::dictation {

// The operation is the coordinator's active one (false without a
// coordinator).
bool is_operation_active(const shell::AppHandle& app, std::uint64_t operation_id);

// Stores the trimmed text as the operation's live preview (a blank text
// keeps the stored one) and emits "transcription-preview" {operation_id,
// stage, stable, text} (text null when blank), also without a coordinator.
void emit_transcription_preview(const shell::AppHandle& app, std::uint64_t operation_id, std::string_view stage,
                                std::string_view text);

}  // namespace brindlow::dictation
