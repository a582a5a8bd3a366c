#pragma once
// The start of a dictation, on the coordinator thread: open an operation,
// show the overlay at once, check that a usable model is selected and start
// loading it in the background, play the start sound, mute the output and
// pause media players when so configured, start the microphone, register
// the shortcuts that exist only while recording, move the operation to
// recording, and hand a local dictation to the chunked session when its
// model calls for one.
//
// Every failure ends the operation and hides the overlay; a failure after
// the output was muted takes that mute back. Nothing is returned.
//
// Log target: "brindlow_app_lib::actions::transcribe".
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "observability/telemetry.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::speech {
class TranscriptionManager;
}

namespace brindlow::dictation {

void start_transcription_action(const shell::AppHandle& app, const std::string& binding_id);

// When no model is chosen (blank after trimming) and exactly one is on disk,
// that one is what the person means: it is stored as the selection (as "Use
// this model" would) and `current` says so. Anything else changes nothing.
void adopt_the_only_installed_model(const shell::AppHandle& app, settings::AppSettings& current);

// The runtime error code of a microphone that did not start, chosen on the
// recorder's error text: "MIC_PERMISSION_DENIED", "MIC_NOT_FOUND" or
// "MIC_OPEN_FAILED".
std::string_view microphone_error_code(std::string_view error_text);

// "toggle", "pushtotalk" or "alwayson": the recording mode the settings
// mean, older records (version 0) by their two switches.
std::string_view effective_recording_mode_text(const settings::AppSettings& settings);

// Outcome texts of the engine activation wait.
inline constexpr std::string_view ACTIVATION_ALREADY_LOADED = "already_loaded_before_click";
inline constexpr std::string_view ACTIVATION_LOADED = "loaded_after_click";
inline constexpr std::string_view ACTIVATION_TIMED_OUT = "timed_out_waiting_for_load";
inline constexpr std::chrono::seconds ENGINE_ACTIVATION_LIMIT{15};
inline constexpr std::chrono::milliseconds ENGINE_ACTIVATION_POLL{20};

struct EngineActivationWait {
  std::string model_id;
  std::uint64_t session_id = 0;
  std::uint64_t operation_id = 0;
  Clock::SteadyTime started{};
};

// Polls until the transcription manager holds `model_id` loaded or the
// limit has passed, then writes the engine activation record; answers the
// outcome. Blocks: the start runs it on a thread of its own.
std::string_view wait_for_engine_activation(speech::TranscriptionManager& transcription,
                                            observability::TranscriptionTelemetry& telemetry, Clock& clock,
                                            const EngineActivationWait& wait);

}  // namespace brindlow::dictation
