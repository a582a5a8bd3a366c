#pragma once
// Command mode: the user selects text in any application, presses the
// "command_mode" binding and speaks an instruction ("translate this into
// English"); the selection is copied with a simulated copy shortcut, one
// short utterance is recorded and transcribed, the active language-model
// provider applies the instruction to the selection, and the answer is
// pasted over it. Progress reaches the pages through four events:
// "command-mode-started" {"max_duration_secs": 8}, "command-mode-processing"
// (null), "command-mode-finished" (null) and "command-mode-error"
// {"message": text}.
//
// It moves no lifecycle stage of the coordinator and shows no overlay: it
// drives the recorder, the recognition, the chat-completion client and the
// paste itself. A run keeps no state beyond its own task; two runs may
// overlap, and the second then fails at the recorder.
//
// Threads: `start` is called on the coordinator thread and returns after
// spawning the run on the asynchronous runtime; the copy shortcut and the
// recognition run on its pool for blocking work. Every wait goes through the
// injected clock.
//
// Log target: "brindlow_app_lib::runtime::command_mode". Neither the
// selection nor the spoken command is logged, only their lengths.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictation/dictation_seams.h"
#include "audio/recorder.h"
#include "common/clock.h"
#include "common/result.h"
#include "os/key_synth.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::dictation::command_mode {

inline constexpr const char* BINDING_ID = "command_mode";
inline constexpr std::chrono::milliseconds START_WAIT{250};
inline constexpr std::chrono::milliseconds COPY_MODIFIER_HOLD{100};
inline constexpr int CLIPBOARD_POLLS = 4;
inline constexpr std::chrono::milliseconds CLIPBOARD_POLL_INTERVAL{100};
inline constexpr std::uint64_t MAX_RECORDING_SECS = 8;
inline constexpr std::chrono::milliseconds SILENCE_CHECK_PERIOD{80};
// Speech must reach this far into the recording before silence may end it,
// so that a breath before speaking does not stop the recording.
inline constexpr std::uint64_t MIN_SPEECH_MARK_MS = 500;
inline constexpr std::uint64_t DEFAULT_SILENCE_THRESHOLD_MS = 1200;
inline constexpr std::uint64_t LOG_SAMPLE_RATE = 16000;

extern const char* const SYSTEM_PROMPT;

// "Texte sélectionné :\n" + the selection trimmed + "\n\nCommande : " + the
// command.
std::string build_user_message(std::string_view selection, std::string_view command);

// The recorder as command mode drives it; the program's is the registered
// AudioRecordingManager.
class CommandRecorder {
 public:
  virtual ~CommandRecorder() = default;
  virtual bool try_start_recording(const std::string& binding_id) = 0;
  virtual std::optional<std::vector<float>> stop_recording(const std::string& binding_id) = 0;
  // Replaces the voice-activity hook, called for every processed frame on
  // the recorder's worker under the slot's lock; an empty hook clears it.
  virtual void set_vad_callback(audio::VadHook hook) = 0;
  // 0 while the recorder has learnt no threshold.
  virtual std::uint64_t adaptive_silence_threshold_ms() const = 0;
};

// Blocks until the recording should end: `max_secs` have passed, or speech
// was heard at least MIN_SPEECH_MARK_MS in and has been followed by the
// recorder's silence threshold (DEFAULT_SILENCE_THRESHOLD_MS while it has
// none). Checks every SILENCE_CHECK_PERIOD; the recorder's voice-activity
// hook is installed for the wait and cleared before returning.
void wait_for_silence_or_max(CommandRecorder& recorder, Clock& clock, std::uint64_t max_secs);

// Copy modifier (Control on this desktop) held around a click of the C key
// for COPY_MODIFIER_HOLD. Errors: "Failed to press copy modifier: ",
// "Failed to click C key: " (the modifier is still released),
// "Failed to release copy modifier: ", each followed by the facility's text.
Result<void> send_copy_shortcut(os::KeySynth& synth, Clock& clock);

// Logs "Command mode error: " + message at warning level, then emits
// "command-mode-error".
void emit_error(const shell::AppHandle& app, const std::string& message);
void emit_finished(const shell::AppHandle& app);

// The recognised text of the captured samples, or the recogniser's error.
// An exception escaping it counts as a panic of the recognition work.
using CommandTranscriber = std::function<Result<std::string>(const shell::AppHandle&, std::vector<float> samples)>;

struct CommandModeDeps {
  std::shared_ptr<Clock> clock = Clock::real();
  // Required; the settings with the API keys filled from the secret store.
  std::function<settings::AppSettings()> read_settings;
  // The run's recorder; empty: the registered AudioRecordingManager (none
  // registered: the recording cannot start).
  std::function<std::shared_ptr<CommandRecorder>(const shell::AppHandle&)> recorder;
  // Empty: the registered TranscriptionManager.
  CommandTranscriber transcribe;
};

class CommandMode final : public CommandModeRunner {
 public:
  explicit CommandMode(CommandModeDeps deps);

  // Checks that the active provider exists (else only the error event) and
  // spawns `run`; `binding_id` and `shortcut` are not used.
  void start(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut) override;
  // One whole run, blocking the calling thread until its last event.
  void run(const shell::AppHandle& app) const;

 private:
  CommandModeDeps deps_;
};

}  // namespace brindlow::dictation::command_mode
