/*
 * Runs a voice command on the text selected in another application: the text is copied with a
 * synthesised shortcut, a spoken command is recorded and transcribed, both go to the LLM, and the
 * answer is pasted. CommandMode::start checks that a provider is configured and hands a copy of
 * the object to a background task; run then goes through the stages in strict order and returns at
 * the first one that fails. The clipboard carries the selection in, so its earlier content is read
 * before the copy to tell new text from old. Clock, recorder and transcription come through the
 * deps and fall back to the registered services.
 */
#include "dictation/command_mode.h"

#include <atomic>

#include "common/log.h"
#include "common/panic.h"
#include "common/runtime.h"
#include "common/unicode.h"
#include "llm/llm_client.h"
#include "audio/recording.h"
#include "speech/transcription.h"
#include "insertion/clipboard.h"
#include "insertion/facilities.h"
#include "insertion/input.h"
#include "observability/runtime_observability.h"

namespace brindlow::dictation::command_mode {

namespace {

const logging::Logger LOG("brindlow_app_lib::runtime::command_mode");

using os::KeyDirection;

// A zero or negative span gives 0, so the cast to unsigned cannot wrap. Parts of a millisecond are
// cut off: 1999 microseconds count as 1.
std::uint64_t elapsed_ms(const Clock& clock, Clock::SteadyTime since) {
  const auto elapsed = clock.now() - since;
  if (elapsed.count() <= 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::string trimmed(std::string_view text) { return std::string(unicode::trim_white_space(text)); }

// A missing key and a stored empty string look the same to the caller.
std::string map_value(const settings::TextMap& map, const std::string& key) {
  auto found = map.find(key);
  return found == map.end() ? std::string() : found->second;
}

// A failed read counts as no text: the copy then looks like it copied
// nothing, which the run reports as such.
std::string read_clipboard_text(const shell::AppHandle& app) {
  auto facilities = app.try_state<insertion::InsertionFacilities>();
  if (!facilities || !facilities->clipboard) return {};
  auto text = facilities->clipboard->read_text();
  return text.is_ok() ? std::move(text).value() : std::string();
}

// The outcome of work handed to the blocking pool: its value, or the
// description of the exception that escaped it.
template <class T>
struct BlockingOutcome {
  std::optional<T> value;
  std::string panic;
};

// Blocks the caller until the work has ended; without a runtime the work runs right here on the
// calling thread. There are two levels of failure when T is itself a Result: no value means an
// exception escaped or no reply came, while a value holding an error is an ordinary failure
// reported by the work. Callers have to test value before they look inside it.
template <class T, class F>
BlockingOutcome<T> on_blocking_pool(const shell::AppHandle& app, F work) {
  // Mutable, because the work may give away what it captured, as the transcription does with its
  // audio. It is therefore meant to be called once.
  auto guarded = [work = std::move(work)]() mutable -> BlockingOutcome<T> {
    try {
      return {work(), {}};
    } catch (...) {
      // Taken inside the handler, since the current exception is gone once the catch block is
      // left.
      std::string description = describe_current_exception();
      report_panic(description);
      return {std::nullopt, std::move(description)};
    }
  };
  auto runtime = app.try_state<AsyncRuntime>();
  if (!runtime) return guarded();
  auto reply = runtime->run_blocking(std::move(guarded)).recv();
  if (!reply) return {std::nullopt, "the blocking task ended without an answer"};
  return std::move(*reply);
}

// Forwards to the app's shared manager and holds a share of it, so the manager lives at least as
// long as the recorder a run is using.
class ManagerRecorder final : public CommandRecorder {
 public:
  explicit ManagerRecorder(std::shared_ptr<audio::AudioRecordingManager> manager)
      : manager_(std::move(manager)) {}
  bool try_start_recording(const std::string& binding_id) override {
    return manager_->try_start_recording(binding_id);
  }
  std::optional<std::vector<float>> stop_recording(const std::string& binding_id) override {
    return manager_->stop_recording(binding_id);
  }
  void set_vad_callback(audio::VadHook hook) override { manager_->set_vad_callback(std::move(hook)); }
  std::uint64_t adaptive_silence_threshold_ms() const override { return manager_->adaptive_silence_threshold_ms(); }

 private:
  std::shared_ptr<audio::AudioRecordingManager> manager_;
};

// Without a microphone manager nothing can be recorded: the run ends at the
// recorder with its usual message.
class NoRecorder final : public CommandRecorder {
 public:
  bool try_start_recording(const std::string&) override { return false; }
  std::optional<std::vector<float>> stop_recording(const std::string&) override { return std::nullopt; }
  void set_vad_callback(audio::VadHook) override {}
  std::uint64_t adaptive_silence_threshold_ms() const override { return 0; }
};

// Called by each run and not once at construction, so a manager registered after the CommandMode
// was built is still found.
std::shared_ptr<CommandRecorder> registered_recorder(const shell::AppHandle& app) {
  if (auto manager = app.try_state<audio::AudioRecordingManager>()) {
    return std::make_shared<ManagerRecorder>(std::move(manager));
  }
  return std::make_shared<NoRecorder>();
}

// Keeps only the text of the detailed output. A missing manager becomes an ordinary error, which
// the run handles like a failed transcription.
Result<std::string> registered_transcription(const shell::AppHandle& app, std::vector<float> samples) {
  auto manager = app.try_state<speech::TranscriptionManager>();
  if (!manager) return err("Transcription manager is not available");
  auto output = manager->transcribe_detailed_request(std::move(samples), std::nullopt);
  if (output.is_err()) return std::move(output).take_error();
  return std::move(output).value().text;
}

}  // namespace

// The literal is split after an escape wherever the next letter is a hex digit, as before
// "dition": unsplit, the d would be read as part of the escape. The prompt insists on bare text
// because the answer is pasted as it comes, apart from trimming.
const char* const SYSTEM_PROMPT =
    "Tu es un assistant d'\xC3\xA9" "dition de texte. L'utilisateur te fournit un texte s\xC3\xA9lectionn\xC3\xA9 et une "
    "commande vocale. Applique la commande au texte et retourne UNIQUEMENT le texte r\xC3\xA9sultant, sans "
    "explication, sans guillemets, sans balises markdown. Retourne seulement le texte transform\xC3\xA9, rien "
    "d'autre.";

// Trims the selection but takes the command as given; run has trimmed it already. The selection "
// abc " with the command "traduis" gives the heading line, "abc", an empty line and "Commande :
// traduis".
std::string build_user_message(std::string_view selection, std::string_view command) {
  std::string message = "Texte s\xC3\xA9lectionn\xC3\xA9 :\n";
  message += unicode::trim_white_space(selection);
  message += "\n\nCommande : ";
  message += command;
  return message;
}

// Polls until the time limit is reached or speech has been followed by enough silence. With a
// learnt threshold of 900 and the last speech at 2000 ms (if that is not below
// MIN_SPEECH_MARK_MS), a check at 2850 sees 850 ms of silence and goes on, and one at 2950 sees
// 950 and stops.
void wait_for_silence_or_max(CommandRecorder& recorder, Clock& clock, std::uint64_t max_secs) {
  // Time of the latest speech in ms since the start; 0 until some is heard. The hook owns a share
  // of it. Relaxed order is enough because no other data is published through this value.
  auto last_speech_ms = std::make_shared<std::atomic<std::uint64_t>>(0);
  const Clock::SteadyTime started = clock.now();
  // The hook runs on the recorder's worker; it is cleared below before the
  // wait returns, so the clock it points to outlives every call.
  recorder.set_vad_callback([last_speech_ms, &clock, started](bool is_noise, float) {
    if (!is_noise) last_speech_ms->store(elapsed_ms(clock, started), std::memory_order_relaxed);
  });
  const std::uint64_t max_ms = max_secs * 1000;
  while (true) {
    clock.sleep_for(SILENCE_CHECK_PERIOD);
    const std::uint64_t elapsed = elapsed_ms(clock, started);
    // Tested before the silence rule, so the limit also ends a recording in which nobody speaks or
    // speech never pauses.
    if (elapsed >= max_ms) {
      LOG.debug("[CommandMode] max duration {}s reached \xE2\x80\x94 stopping", max_secs);
      break;
    }
    const std::uint64_t mark = last_speech_ms->load(std::memory_order_relaxed);
    // Without speech, or with speech only in the first moments, silence does not count yet: the
    // user gets time to begin, at most until the limit.
    if (mark < MIN_SPEECH_MARK_MS) continue;
    // The hook may store a newer mark after elapsed was read. With elapsed 3000 and mark 3002 a
    // plain unsigned subtraction would wrap to a huge silence and stop the recording in
    // mid-speech.
    const std::uint64_t silence = elapsed > mark ? elapsed - mark : 0;
    // Read again on each round, so a threshold that changes during the recording takes effect; 0
    // stands for nothing learnt.
    const std::uint64_t learnt = recorder.adaptive_silence_threshold_ms();
    const std::uint64_t threshold = learnt == 0 ? DEFAULT_SILENCE_THRESHOLD_MS : learnt;
    if (silence >= threshold) {
      LOG.debug("[CommandMode] silence {}ms >= threshold {}ms \xE2\x80\x94 auto-stop", silence, threshold);
      break;
    }
  }
  recorder.set_vad_callback(nullptr);
}

// Only a failed press returns early, when there is nothing to release. A click error is held back
// until the modifier has been released, and it wins over a release error if both occur.
Result<void> send_copy_shortcut(os::KeySynth& synth, Clock& clock) {
  const os::NamedKey modifier = insertion::input::PASTE_MODIFIER;
  if (auto pressed = synth.key(modifier, KeyDirection::Press); pressed.is_err()) {
    return err("Failed to press copy modifier: " + pressed.error());
  }
  auto clicked = synth.at_position(os::KeyPosition::C, KeyDirection::Click);
  clock.sleep_for(COPY_MODIFIER_HOLD);
  // Released whatever the click did: a held modifier would turn the user's
  // next keys into shortcuts.
  auto released = synth.key(modifier, KeyDirection::Release);
  if (clicked.is_err()) return err("Failed to click C key: " + clicked.error());
  if (released.is_err()) return err("Failed to release copy modifier: " + released.error());
  return ok();
}

// The message goes to the log as well as to the event, so dictated or selected text does not
// belong in it.
void emit_error(const shell::AppHandle& app, const std::string& message) {
  LOG.warn("Command mode error: {}", message);
  observability::emit_quietly(app, "command-mode-error", shell::Json{{"message", message}});
}

// Closes what command-mode-started opened: each return in run after that event sends it, whereas
// the returns before it send only an error.
void emit_finished(const shell::AppHandle& app) {
  observability::emit_quietly(app, "command-mode-finished", shell::Json(nullptr));
}

// Fills the gaps once, so run can use these three without testing them. read_settings gets no
// default here and has to come from the caller.
CommandMode::CommandMode(CommandModeDeps deps) : deps_(std::move(deps)) {
  if (!deps_.clock) deps_.clock = Clock::real();
  if (!deps_.recorder) deps_.recorder = registered_recorder;
  if (!deps_.transcribe) deps_.transcribe = registered_transcription;
}

void CommandMode::start(const shell::AppHandle& app, const std::string&, const std::string&) {
  const settings::AppSettings settings = deps_.read_settings();
  if (!settings.active_post_process_provider()) {
    emit_error(app, "Command Mode n\xC3\xA9" "cessite un fournisseur LLM. Configure-le dans Param\xC3\xA8tres "
                    "\xE2\x86\x92 Dict\xC3\xA9" "e.");
    return;
  }
  // The task owns its own copy of the deps, so this CommandMode may be destroyed while the run is
  // still going.
  auto run_copy = std::make_shared<const CommandMode>(deps_);
  auto task = [run_copy, app] { run_copy->run(app); };
  spawn_or_detach(app.try_state<AsyncRuntime>().get(), RuntimeLane::Short, std::move(task));
}

void CommandMode::run(const shell::AppHandle& app) const {
  Clock& clock = *deps_.clock;
  clock.sleep_for(START_WAIT);
  // The baseline for the polling below; it has to be read before the copy shortcut is sent.
  const std::string previous = read_clipboard_text(app);

  // The key synthesis is made lazily, by the pages or by the first paste;
  // the copy needs it just as a paste does, so it is made here when missing.
  auto input = app.try_state<insertion::input::InputSimulatorState>();
  if (!input) {
    LOG.info("Command mode: key synthesis is not set up yet; creating it on demand");
    if (auto created = insertion::commands::initialize_input_simulator(app); created.is_err()) {
      LOG.warn("Command mode: {}", created.error());
    }
    // This second lookup decides whether the run goes on; a failed creation is only logged above.
    input = app.try_state<insertion::input::InputSimulatorState>();
  }
  if (!input) {
    emit_error(app, "Syst\xC3\xA8me d'entr\xC3\xA9" "e non initialis\xC3\xA9.");
    return;
  }
  // The lock is held for the whole shortcut, including the pause before the release, so other
  // users of the same lock cannot mix their keys into it. The lambda shares ownership of the input
  // state and the clock.
  auto copied = on_blocking_pool<Result<void>>(app, [input, clock = deps_.clock] {
    auto locked = input->lock();
    return send_copy_shortcut(locked.synth, *clock);
  });
  if (!copied.value) {
    LOG.error("Command mode: spawn_blocking for Ctrl+C panicked: {}", copied.panic);
    emit_error(app, "Erreur lors de la copie du texte s\xC3\xA9lectionn\xC3\xA9.");
    return;
  }
  // The copy may have gone through even when a key reported a failure; the
  // clipboard decides below.
  if (copied.value->is_err()) LOG.warn("Command mode: Ctrl+C simulation failed: {}", copied.value->error());

  std::string selection;
  // Stops at the first text that is new and not blank. If none turns up, selection keeps the last
  // reading, and the two checks below choose the message: blank text asks for a selection,
  // unchanged text reports a failed capture.
  for (int attempt = 1; attempt <= CLIPBOARD_POLLS; ++attempt) {
    clock.sleep_for(CLIPBOARD_POLL_INTERVAL);
    selection = read_clipboard_text(app);
    if (selection != previous && !unicode::trim_white_space(selection).empty()) {
      LOG.debug("Command mode: clipboard updated on attempt {}", attempt);
      break;
    }
  }
  if (unicode::trim_white_space(selection).empty()) {
    emit_error(app, "S\xC3\xA9lectionne du texte avant d'utiliser le Command Mode.");
    return;
  }
  // Copying the very text that was already on the clipboard also ends here, as the two cases
  // cannot be told apart.
  if (selection == previous) {
    emit_error(app, "Impossible de capturer le texte s\xC3\xA9lectionn\xC3\xA9 \xE2\x80\x94 s\xC3\xA9lectionne du texte "
                    "puis r\xC3\xA9" "essaie.");
    return;
  }
  LOG.debug("Command mode: captured {} chars of selected text", selection.size());

  std::shared_ptr<CommandRecorder> recorder = deps_.recorder(app);
  if (!recorder->try_start_recording(BINDING_ID)) {
    emit_error(app, "Failed to start recording (a dictation may already be in progress).");
    return;
  }
  LOG.info("Command mode: recording started, max {} s", MAX_RECORDING_SECS);
  observability::emit_quietly(app, "command-mode-started", shell::Json{{"max_duration_secs", MAX_RECORDING_SECS}});
  wait_for_silence_or_max(*recorder, clock, MAX_RECORDING_SECS);

  // Uses the same binding id as the start. By now the wait has removed its voice hook, so nothing
  // refers to its local state any more.
  std::optional<std::vector<float>> samples = recorder->stop_recording(BINDING_ID);
  if (!samples || samples->empty()) {
    emit_error(app, "No audio captured for the command.");
    emit_finished(app);
    return;
  }
  LOG.info("Command mode: {} samples captured ({} s)", samples->size(),
           static_cast<double>(samples->size()) / static_cast<double>(LOG_SAMPLE_RATE));
  observability::emit_quietly(app, "command-mode-processing", shell::Json(nullptr));

  // The samples are moved into the task and on into the transcriber, which avoids copying the
  // audio; they must not be read after this point.
  auto transcribed = on_blocking_pool<Result<std::string>>(
      app, [transcribe = deps_.transcribe, app, audio = std::move(*samples)]() mutable {
        return transcribe(app, std::move(audio));
      });
  if (!transcribed.value) {
    LOG.error("Command mode transcription task panicked: {}", transcribed.panic);
    emit_finished(app);
    return;
  }
  if (transcribed.value->is_err()) {
    LOG.error("Command mode transcription error: {}", transcribed.value->error());
    emit_error(app, "Error transcribing the command.");
    emit_finished(app);
    return;
  }
  const std::string command = trimmed(transcribed.value->value());
  if (command.empty()) {
    emit_error(app, "Voice command not recognized. Please try again.");
    emit_finished(app);
    return;
  }
  // The command is dictated text: only its size reaches the log.
  LOG.debug("Command mode: transcribed command = \xC2\xAB[redacted]\xC2\xBB ({} chars)", command.size());

  // Read afresh, because the settings may have changed since start checked them. Keep this object
  // alive as long as provider, a plain pointer obtained from it, is in use.
  const settings::AppSettings settings = deps_.read_settings();
  const settings::PostProcessProvider* provider = settings.active_post_process_provider();
  if (!provider) {
    emit_error(app, "No LLM provider configured.");
    emit_finished(app);
    return;
  }
  const std::string model = map_value(settings.post_process_models, provider->id);
  if (unicode::trim_white_space(model).empty()) {
    emit_error(app, "No LLM model configured. Choose a model in Settings \xE2\x86\x92 Dictation.");
    emit_finished(app);
    return;
  }
  // A provider without a stored key gets an empty one and the run goes on, unlike a missing model,
  // which ends it.
  std::string api_key = map_value(settings.post_process_api_keys, provider->id);
  std::string user_message = build_user_message(selection, command);
  LOG.debug("Command mode: calling LLM ({} / {}), user message {} chars", provider->id, model, user_message.size());

  auto answer = llm::send_chat_completion_with_schema(*provider, std::move(api_key), model, std::string(SYSTEM_PROMPT),
                                                      std::move(user_message), std::nullopt);
  if (answer.is_err()) {
    LOG.error("Command mode LLM call failed: {}", answer.error());
    emit_error(app, "Erreur LLM : " + answer.error());
    emit_finished(app);
    return;
  }
  // The first star opens the Result, the second the optional inside it. A missing answer and a
  // blank one both become empty, so the run ends before pasting nothing over the user's text.
  const std::string result = answer->has_value() ? trimmed(**answer) : std::string();
  if (result.empty()) {
    emit_error(app, "Le LLM n'a retourn\xC3\xA9 aucun r\xC3\xA9sultat.");
    emit_finished(app);
    return;
  }
  LOG.info("Command mode: LLM returned {} chars", result.size());

  // A failed paste does not return early: it sends its error and then shares the finished event
  // with the successful case.
  if (auto pasted = insertion::clipboard::paste(result, app); pasted.is_ok()) {
    LOG.info("Command mode: result pasted successfully");
  } else {
    LOG.error("Command mode paste failed: {}", pasted.error());
    emit_error(app, "Erreur lors du collage : " + pasted.error());
  }
  emit_finished(app);
}

}  // namespace brindlow::dictation::command_mode
