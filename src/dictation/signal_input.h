#pragma once
// SIGUSR1 and SIGUSR2 as dictation toggles, for scripts and window-manager
// bindings: SIGUSR1 toggles a dictation with post-processing
// ("transcribe_with_post_process"), SIGUSR2 a plain one ("transcribe").
// Each is a toggle press whatever the recording mode says.
//
// Log target: "brindlow_app_lib::signal_handle".
#include <optional>
#include <string_view>

#include "shell/shell.h"

namespace brindlow::dictation {

struct SignalBinding {
  std::string_view binding_id;
  std::string_view signal_name;  // the shortcut text the coordinator gets
};

// By the platform's own signal numbers; none for any other signal.
std::optional<SignalBinding> signal_binding(int signal_number);

// Queues the toggle press for the signal on the registered coordinator
// ("TranscriptionCoordinator not initialized" when there is none).
void handle_dictation_signal(const shell::AppHandle& app, int signal_number);

}  // namespace brindlow::dictation
