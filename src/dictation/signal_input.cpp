/*
 * Maps two user signals to dictation bindings and queues each on the registered coordinator as a
 * press; other signal numbers are ignored.
 */
#include "dictation/signal_input.h"

#include <csignal>

#include "dictation/transcription_coordinator.h"
#include "common/log.h"

namespace brindlow::dictation {

namespace {

const logging::Logger LOG("brindlow_app_lib::signal_handle");

}  // namespace

std::optional<SignalBinding> signal_binding(int signal_number) {
  if (signal_number == SIGUSR1) return SignalBinding{"transcribe_with_post_process", "SIGUSR1"};
  if (signal_number == SIGUSR2) return SignalBinding{"transcribe", "SIGUSR2"};
  return std::nullopt;
}

void handle_dictation_signal(const shell::AppHandle& app, int signal_number) {
  auto binding = signal_binding(signal_number);
  if (!binding) return;
  LOG.debug("Received {}", binding->signal_name);
  auto coordinator = app.try_state<TranscriptionCoordinator>();
  if (!coordinator) {
    LOG.warn("TranscriptionCoordinator not initialized");
    return;
  }
  // Sent as pressed and not push-to-talk: no release follows a signal, so it takes a second press
  // of the same binding to stop the recording.
  coordinator->send_input(binding->binding_id, binding->signal_name, true, false);
}

}  // namespace brindlow::dictation
