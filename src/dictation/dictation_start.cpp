/*
 * Takes a dictation from the shortcut to a running recording. The coordinator issues an operation
 * id first, and that id marks the errors, telemetry and chunked session that follow. Exits after
 * that point end the operation themselves, except the last, where it has already ended and only
 * the recording, the output and the shortcuts are put back. StartUndo carries what was muted or
 * paused between the steps. Clock readings and the "was it already open or loaded" flags are taken
 * along the way and reach telemetry only once recording is under way.
 */
#include "dictation/dictation_start.h"

#include <thread>

#include "dictation/dictation_seams.h"
#include "dictation/transcription_coordinator.h"
#include "common/debug_text.h"
#include "common/log.h"
#include "common/panic.h"
#include "common/unicode.h"
#include "audio/recording.h"
#include "speech/model.h"
#include "speech/model_selection.h"
#include "speech/transcription.h"
#include "audio/media_control.h"
#include "insertion/clipboard.h"
#include "windows/overlay.h"
#include "audio/sounds.h"
#include "diagnostics/parakeet_diagnostics.h"
#include "observability/runtime_observability.h"

namespace brindlow::dictation {

namespace {

const logging::Logger LOG("brindlow_app_lib::actions::transcribe");

using State = observability::TranscriptionLifecycleState;

// Zero and negative spans give 0, since a negative count cast to unsigned would become a huge
// number. Others are cut down, not rounded: 1,999,999 ns gives 1.
std::uint64_t whole_ms(std::chrono::nanoseconds d) {
  return d.count() <= 0 ? 0 : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// Compares case as it stands, so a caller that wants to ignore case must lower the text first.
bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  for (auto needle : needles) {
    if (text.find(needle) != std::string_view::npos) return true;
  }
  return false;
}

void set_tray_idle(const shell::AppHandle& app) {
  if (auto tray = app.try_state<DictationTray>()) tray->set_idle();
}

// Reads the settings through the registered facilities; without them the
// defaults a fresh install has.
settings::AppSettings read_settings(const shell::AppHandle& app) {
  auto facilities = app.try_state<DictationFacilities>();
  return facilities && facilities->read_settings ? facilities->read_settings() : settings::AppSettings{};
}

// Answers the text to show when the start must be blocked, or nullopt when it may go on. The
// manager is checked before the engine mode, so a missing one blocks every mode. Outside Local
// mode, or with a blank model, there is no entry to look up and the start passes.
std::optional<std::string> direct_start_error(const shell::AppHandle& app, const settings::AppSettings& current,
                                              const std::string& model) {
  auto models = app.try_state<speech::ModelManager>();
  if (!models) return std::string("Failed to prepare dictation. Model manager unavailable.");
  if (current.transcription_engine_mode != settings::TranscriptionEngineMode::Local || model.empty()) {
    return std::nullopt;
  }
  auto entry = models->get_model_info(model);
  if (!entry) return "Failed to prepare dictation. Model not found: " + model;
  if (!entry->is_downloaded) return "Download your model to enable dictation. Model '" + entry->name + "' is not downloaded.";
  return std::nullopt;
}

}  // namespace

void adopt_the_only_installed_model(const shell::AppHandle& app, settings::AppSettings& current) {
  if (!brindlow::unicode::trim_white_space(current.selected_model).empty()) return;
  auto models = app.try_state<speech::ModelManager>();
  if (!models) return;
  std::optional<std::string> only;
  for (const auto& info : models->get_available_models()) {
    if (!info.is_downloaded) continue;
    // A second downloaded model returns before anything is stored or announced, so `current` is
    // still as the caller passed it.
    if (only) return;  // more than one: the person chooses
    only = info.id;
  }
  if (!only) return;
  LOG.info("No model is chosen; using '{}', the only one installed", *only);
  auto facilities = app.try_state<DictationFacilities>();
  const std::string id = *only;
  // Checks the stored record again, because a selection may have been saved since `current` was
  // read and must not be overwritten. It holds `id` by reference, so it must not be kept beyond
  // this call.
  auto choose = [&id](settings::AppSettings& record) {
    if (brindlow::unicode::trim_white_space(record.selected_model).empty()) record.selected_model = id;
  };
  // The single update call is preferred because it takes the change as a function; the fallback
  // reads and writes in separate calls. With neither facility, nothing is stored and only
  // `current` and the event below carry the choice.
  if (facilities && facilities->update_settings) {
    facilities->update_settings(choose);
  } else if (facilities && facilities->read_settings && facilities->write_settings) {
    settings::AppSettings record = facilities->read_settings();
    choose(record);
    facilities->write_settings(record);
  }
  current.selected_model = id;
  // The page shows the chosen model as it shows a choice made there.
  observability::emit_settings_changed(app, "selected_model", id);
}

namespace {

// What this start changed outside the application, so that a start that
// does not reach the recording stage takes it back.
struct StartUndo {
  // Each flag is set only after the matching call was made, so run() does not unmute or resume
  // something this start left alone.
  bool muted = false;
  bool paused_media = false;

  // The flags are not cleared here, so a second call would undo twice; both callers return soon
  // after their one call.
  void run(const shell::AppHandle& app) const {
    if (muted) {
      if (auto mute = app.try_state<audio::OutputMute>()) mute->remove_mute();
    }
    if (paused_media) {
      if (auto media = app.try_state<audio::MediaControl>()) media->resume_media();
    }
  }
};

// Without a registered OutputMute the flag stays false and there is nothing to take back.
void apply_mute(const shell::AppHandle& app, StartUndo& undo) {
  if (auto mute = app.try_state<audio::OutputMute>()) {
    mute->apply_mute();
    undo.muted = true;
  }
}

void unregister_recording_shortcuts(const shell::AppHandle& app) {
  if (auto shortcuts = app.try_state<RecordingShortcuts>()) shortcuts->unregister_recording_shortcuts();
}

// Serves the one exit where the recorder refused to start. Media players are paused only after a
// successful start, so at this point `undo` can hold at most the early mute of an always-on
// microphone.
void report_microphone_failure(const shell::AppHandle& app, TranscriptionCoordinator& coordinator, std::uint64_t op,
                               const settings::AppSettings& current, audio::AudioRecordingManager& recorder,
                               speech::TranscriptionManager& transcription, const StartUndo& undo) {
  // The same text goes into the report and picks its code. The fallback text matches none of the
  // known phrases, so it is reported as "MIC_OPEN_FAILED".
  const std::string message = recorder.last_audio_error().value_or("Failed to start microphone recording");
  observability::emit_runtime_error_with_context(app, microphone_error_code(message), observability::RuntimeErrorStage::Capture,
                                           message, op, current.selected_microphone,
                                           transcription.get_current_model());
  coordinator.fail_operation(app, op, "microphone-start-failed");
  // An always-on microphone is muted before the recorder starts; a start
  // that never recorded must not leave the user's output silent.
  undo.run(app);
  unregister_recording_shortcuts(app);
  windows::overlay::hide_recording_overlay(app);
  set_tray_idle(app);
}

// The two flags describe the state before this start touched the microphone stream or asked for a
// model load; read later, they could describe the start's own effect.
struct ChunkedStartTimes {
  Clock::SteadyTime shortcut;
  Clock::SteadyTime recording;
  bool stream_was_open = false;
  bool model_was_loaded = false;
};

// Builds the session description, writes the opening telemetry and diagnostics for a Parakeet v3
// model, then starts the session. `entry` may be null when the model manager knows no such model.
void set_up_chunked_session(const shell::AppHandle& app, ChunkedSessions& sessions, Clock& clock_ref,
                            const std::shared_ptr<Clock>& clock, std::uint64_t op, const std::string& binding_id,
                            const settings::AppSettings& current, const speech::ModelInfo* entry,
                            const ChunkProfileSummary& profile, const ChunkedStartTimes& times) {
  ChunkedSessionStart start;
  start.operation_id = op;
  start.binding_id = binding_id;
  start.model_id = entry ? entry->id : std::string(brindlow::unicode::trim_white_space(current.selected_model));
  // True only with a non-null `entry`, which is why the branch below reads `entry` without a check
  // of its own.
  start.is_parakeet_v3 = entry && speech::is_parakeet_v3_model_id(entry->id);
  start.selected_language = current.selected_language;
  start.profile = profile;
  // Wall-clock milliseconds serve as the session id, and the same value ties together the
  // telemetry, the diagnostics and the chunked session.
  start.session_id = observability::unix_millis(clock_ref.system_now());
  auto telemetry = app.try_state<observability::TranscriptionTelemetry>();
  if (!telemetry) telemetry = observability::TranscriptionTelemetry::open(std::nullopt, clock);
  // One reading ends both latencies, so they can be compared. With the shortcut at 0 ms, the
  // recorder call at 40 ms and this reading at 100 ms, recording latency is 60 and startup latency
  // 100.
  const auto now = clock_ref.now();
  const std::uint64_t recording_latency_ms = whole_ms(now - times.recording);
  const std::uint64_t startup_latency_ms = whole_ms(now - times.shortcut);
  start.session_instant = clock_ref.now();

  if (start.is_parakeet_v3) {
    const std::string_view mode = effective_recording_mode_text(current);
    observability::TelemetrySessionStart record;
    record.operation_id = op;
    record.model_id = entry->id;
    record.model_name = entry->name;
    record.selected_language = current.selected_language;
    if (current.selected_microphone) record.device_name = *current.selected_microphone;
    record.recording_mode = mode;
    record.chunk_interval_samples = profile.interval_samples;
    record.chunk_overlap_samples = profile.overlap_samples;
    telemetry->log_session_start(start.session_id, record);

    observability::TelemetryRecordingPath path;
    path.operation_id = op;
    path.model_id = entry->id;
    path.microphone_stream_was_open = times.stream_was_open;
    path.model_was_loaded = times.model_was_loaded;
    path.recording_start_latency_ms = recording_latency_ms;
    path.startup_path_latency_ms = startup_latency_ms;
    telemetry->log_recording_path(start.session_id, path);

    // An engine that was ready beforehand is recorded at once, with no activation time set.
    // Otherwise the time is still unknown, and a separate thread waits for it so that this start
    // does not block.
    if (times.model_was_loaded) {
      observability::TelemetryEngineActivation activation;
      activation.operation_id = op;
      activation.model_id = entry->id;
      activation.already_loaded = true;
      activation.outcome = ACTIVATION_ALREADY_LOADED;
      telemetry->log_engine_activation(start.session_id, activation);
    } else if (auto transcription = app.try_state<speech::TranscriptionManager>()) {
      // The wait counts from this moment, not from the shortcut, so both its limit and the
      // recorded activation time leave out the steps before it.
      EngineActivationWait wait{entry->id, start.session_id, op, clock_ref.now()};
      try {
        // The thread is detached and can outlast this call, so it takes shared pointers and its
        // own copy of `wait`. An exception leaving a thread function would end the process, hence
        // the catching wrapper inside.
        std::thread([transcription, telemetry, clock, wait] {
          run_catching_panic([&] { wait_for_engine_activation(*transcription, *telemetry, *clock, wait); });
        }).detach();
      } catch (const std::system_error& e) {
        // Only a record is lost; the dictation itself does not need the wait.
        LOG.warn("Engine activation wait not started: {}", e.what());
      }
    }
    if (auto diagnostics = app.try_state<diagnostics::ParakeetDiagnosticsState>()) {
      diagnostics::ParakeetSessionStart session;
      session.operation_id = op;
      session.binding_id = binding_id;
      session.model_id = entry->id;
      session.model_name = entry->name;
      session.provider = "parakeet-v3";
      session.selected_language = current.selected_language;
      session.device_name = current.selected_microphone;
      session.recording_mode = std::string(mode);
      session.session_id = start.session_id;
      session.chunk_interval_samples = profile.interval_samples;
      session.chunk_overlap_samples = profile.overlap_samples;
      diagnostics->start_session(session);
    }
  }
  // Runs for any model with a profile, v3 or not. It comes last so that, for v3, the telemetry and
  // diagnostics sessions with this id are begun before the chunked one.
  sessions.start_session(app, start);
}

}  // namespace

std::string_view microphone_error_code(std::string_view error_text) {
  // The phrases below are in lower case, so the text is lowered once for both checks.
  const std::string lower = brindlow::unicode::ascii_lower(error_text);
  // The order decides when a text fits both lists: "Access denied: device not found" is reported
  // as a permission problem.
  if (contains_any(lower, {"permission", "access denied"})) return "MIC_PERMISSION_DENIED";
  if (contains_any(lower, {"no input device", "no longer available", "ambiguous", "not found"})) return "MIC_NOT_FOUND";
  return "MIC_OPEN_FAILED";
}

std::string_view effective_recording_mode_text(const settings::AppSettings& s) {
  settings::RecordingMode mode = s.recording_mode;
  // Version 0 records are read by their switches, and always-on outranks push-to-talk: with both
  // set the answer is "alwayson", with neither it is "toggle".
  if (s.settings_version == 0) {
    mode = s.always_on_microphone ? settings::RecordingMode::AlwaysOn
           : s.push_to_talk       ? settings::RecordingMode::PushToTalk
                                  : settings::RecordingMode::Toggle;
  }
  switch (mode) {
    case settings::RecordingMode::PushToTalk: return "pushtotalk";
    case settings::RecordingMode::AlwaysOn: return "alwayson";
    // Toggle leaves the switch for the common return, which also answers for a value outside the
    // enum.
    case settings::RecordingMode::Toggle: break;
  }
  return "toggle";
}

std::string_view wait_for_engine_activation(speech::TranscriptionManager& transcription,
                                            observability::TranscriptionTelemetry& telemetry, Clock& clock,
                                            const EngineActivationWait& wait) {
  const auto deadline = wait.started + ENGINE_ACTIVATION_LIMIT;
  std::string_view outcome;
  for (;;) {
    // Both conditions are needed, as an engine loaded for another model does not count. This test
    // comes before the deadline, so a model found ready on the last pass is still recorded as
    // loaded, and one ready on the first pass costs no sleep.
    if (transcription.get_current_model() == wait.model_id && transcription.is_engine_loaded()) {
      outcome = ACTIVATION_LOADED;
      break;
    }
    // Checked between sleeps, so the wait can run past the limit by about one poll: with 15 s and
    // 20 ms, a timeout may be recorded slightly above 15,000 ms.
    if (clock.now() >= deadline) {
      outcome = ACTIVATION_TIMED_OUT;
      break;
    }
    clock.sleep_for(ENGINE_ACTIVATION_POLL);
  }
  observability::TelemetryEngineActivation activation;
  activation.operation_id = wait.operation_id;
  activation.model_id = wait.model_id;
  activation.activation_ms = whole_ms(clock.now() - wait.started);
  activation.already_loaded = false;
  activation.outcome = outcome;
  telemetry.log_engine_activation(wait.session_id, activation);
  return outcome;
}

void start_transcription_action(const shell::AppHandle& app, const std::string& binding_id) {
  auto facilities = app.try_state<DictationFacilities>();
  const std::shared_ptr<Clock> clock = facilities && facilities->clock ? facilities->clock : Clock::real();
  // Taken before any other work, as the zero point of the timing logs and of the startup latency
  // in telemetry.
  const auto shortcut_instant = clock->now();
  auto since_shortcut = [&] { return debug_duration(clock->now() - shortcut_instant); };
  LOG.debug("[TIMING] ⏱ shortcut received for binding: {}", binding_id);

  auto coordinator = app.try_state<TranscriptionCoordinator>();
  if (!coordinator) {
    LOG.error("TranscriptionCoordinator not initialized");
    return;
  }
  // The overlay is shown only after this succeeds, so a refused start returns without touching
  // overlay or tray. From here on, each exit has to leave the operation ended.
  auto begun = coordinator->begin_preparing(app, binding_id);
  if (begun.is_err()) {
    LOG.debug("Skipping transcription start for '{}': {}", binding_id, begun.error());
    return;
  }
  const std::uint64_t op = *begun;
  LOG.debug("[TIMING] begin_preparing: {}", since_shortcut());
  windows::overlay::show_overlay_state(app, "recording");
  LOG.debug("[TIMING] show_recording_overlay optimistic: {}", since_shortcut());

  settings::AppSettings current = read_settings(app);
  // Must come before `model` is copied: with a blank selection and one installed model, the copy
  // then holds that model's id and the check below looks it up.
  adopt_the_only_installed_model(app, current);
  const std::string model(brindlow::unicode::trim_white_space(current.selected_model));
  if (auto blocked = direct_start_error(app, current, model)) {
    if (facilities && facilities->refresh_warmup) facilities->refresh_warmup("transcription-blocked");
    LOG.warn("Blocking transcription start: {}", *blocked);
    observability::emit_quietly(app, "transcription-warmup-blocked", shell::Json(*blocked));
    // A blocked start is closed as completed, not failed; the reason reaches the page through the
    // event above.
    coordinator->complete_operation(app, op, "direct-start-blocked");
    windows::overlay::hide_recording_overlay(app);
    set_tray_idle(app);
    return;
  }
  LOG.debug("[TIMING] direct start checks: {}", since_shortcut());

  context::AppTranscriptionContext context;  // nothing is known of the target yet
  LOG.debug("[TIMING] app context detected: {}", since_shortcut());

  auto transcription = app.try_state<speech::TranscriptionManager>();
  auto recorder = app.try_state<audio::AudioRecordingManager>();
  if (!transcription || !recorder) {
    // Start-up registers both before any input can arrive; reaching this
    // is a broken start-up, not a user error.
    LOG.error("Dictation start without {}", !recorder ? "AudioRecordingManager" : "TranscriptionManager");
    coordinator->fail_operation(app, op, "microphone-start-failed");
    windows::overlay::hide_recording_overlay(app);
    set_tray_idle(app);
    return;
  }
  // Read before the load is requested, or a fast load could make telemetry claim that the engine
  // had been ready all along.
  const bool model_was_loaded = transcription->is_engine_loaded();
  // Read afresh, so the steps below follow settings saved since the first read. `model` keeps the
  // value that passed the check above.
  current = read_settings(app);
  bool load_started = false;
  if (current.transcription_engine_mode == settings::TranscriptionEngineMode::Local && !model.empty()) {
    transcription->initiate_model_load();
    load_started = true;
  }

  const bool stream_was_open = recorder->is_stream_open();
  if (auto sounds = app.try_state<audio::AudioFeedback>()) sounds->play_feedback_sound(audio::SoundType::Start);
  StartUndo undo;
  // An always-on microphone mutes the output before recording starts; the other modes wait until
  // the recorder has started, so their failed start has no mute to take back.
  if (current.always_on_microphone) apply_mute(app, undo);

  // Taken before the recorder call, so the recording latency includes the time the call itself
  // needs.
  const auto recording_instant = clock->now();
  const bool started = recorder->try_start_recording(binding_id);
  const auto took = clock->now() - recording_instant;
  LOG.debug("[TIMING] try_start_recording: {} (took {})", since_shortcut(), debug_duration(took));
  if (!started) {
    report_microphone_failure(app, *coordinator, op, current, *recorder, *transcription, undo);
    return;
  }
  LOG.debug("Recording started in {}", debug_duration(took));
  // While the person speaks: the paste at the stop then need not wait for
  // another program to hand over what it holds on the clipboard.
  insertion::clipboard::read_clipboard_ahead(app);

  if (current.post_process_enabled || current.llm_auto_mode) {
    if (auto server = app.try_state<LocalModelServerPrewarm>()) server->start_for_transcription();
  }
  if (!current.always_on_microphone) apply_mute(app, undo);
  // Done only once recording runs, so a microphone failure never interrupts what the person was
  // playing.
  if (current.auto_pause_media) {
    if (auto media = app.try_state<audio::MediaControl>()) {
      media->pause_media();
      undo.paused_media = true;
    }
  }
  if (auto store = app.try_state<ActiveContextStore>()) store->set_active_context(binding_id, context);
  // Registered before the move to Recording, so the exit below has to unregister them if that move
  // is refused.
  if (auto shortcuts = app.try_state<RecordingShortcuts>()) shortcuts->register_recording_shortcuts(current);
  LOG.debug("[TIMING] shortcuts registered: {}", since_shortcut());

  if (!coordinator->transition_active(app, op, State::Recording, "recording-started")) {
    // Cancelled (from the tray or a command) while this start ran: the
    // cancel may have come before the microphone opened, so the recording
    // and what this start changed are undone here.
    LOG.info("Dictation {} ended before it could record; discarding its start", op);
    recorder->cancel_recording();
    undo.run(app);
    unregister_recording_shortcuts(app);
    return;
  }
  if (auto tray = app.try_state<DictationTray>()) tray->set_recording();
  windows::overlay::show_overlay_state(app, "recording");
  LOG.debug("[TIMING] ✅ show_recording_overlay (bouton visible): {}", since_shortcut());

  // True only for Local mode with a model chosen; other starts record without a chunked session.
  if (load_started) {
    auto models = app.try_state<speech::ModelManager>();
    std::optional<speech::ModelInfo> entry = models ? models->get_model_info(model) : std::nullopt;
    auto sessions = app.try_state<ChunkedSessions>();
    // No profile means no session is set up, and the recording goes on without background chunks.
    // A profile may also come back without an entry, which is why the call below can pass a null
    // pointer.
    std::optional<ChunkProfileSummary> profile =
        sessions ? sessions->profile_for(app, entry, current.selected_language) : std::nullopt;
    if (!profile && entry) {
      LOG.debug("Skipping background chunking for model '{}' ({}) to preserve full-context transcription", entry->name,
                entry->id);
    }
    if (profile) {
      // Filled by position: the shortcut time must come before the recording time, and the stream
      // flag before the model flag. Swapped values would still compile.
      ChunkedStartTimes times{shortcut_instant, recording_instant, stream_was_open, model_was_loaded};
      set_up_chunked_session(app, *sessions, *clock, clock, op, binding_id, current, entry ? &*entry : nullptr,
                             *profile, times);
    }
  }
  LOG.debug("TranscribeAction::start completed in {}", since_shortcut());
}

}  // namespace brindlow::dictation
