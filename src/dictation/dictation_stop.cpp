#include "dictation/dictation_stop.h"

#include <cmath>
#include <thread>

#include "dictation/dictation_pipeline.h"

#include "dictation/dictation_preview.h"
#include "dictation/transcription_coordinator.h"
#include "speech/brindlow_cloud.h"
#include "common/debug_text.h"
#include "process/fatal_signal_stack.h"
#include "common/http/client.h"
#include "common/log.h"
#include "common/panic.h"
#include "common/runtime.h"
#include "common/unicode.h"
#include "audio/recording.h"
#include "stores/history.h"
#include "text/post_processing_prompts.h"
#include "speech/model.h"
#include "speech/model_selection.h"
#include "speech/transcription.h"
#include "speech/transcription_assessment.h"
#include "speech/transcription_inference.h"
#include "speech/transcription_recovery.h"
#include "insertion/clipboard.h"
#include "insertion/insertion_dispatch.h"
#include "audio/media_control.h"
#include "windows/overlay.h"
#include "audio/sounds.h"
#include "context/app_context_category.h"
#include "observability/pipeline_profiler.h"
#include "text/post_processing_step.h"
#include "text/parakeet_text/recovery/decisions.h"
#include "text/parakeet_text/recovery/french_fallback.h"
#include "observability/runtime_observability.h"
#include "text/vocabulary/session_glossary.h"
#include "observability/telemetry.h"
#include "settings/builtin_post_process.h"

namespace brindlow::dictation {

namespace {

const logging::Logger LOG("brindlow_app_lib::actions::transcribe");

using State = observability::TranscriptionLifecycleState;

std::string action_debug(const std::optional<std::uint8_t>& key) {
  return key ? "Some(" + std::to_string(*key) + ")" : std::string("None");
}

}  // namespace

namespace stop_pipeline {

std::size_t char_count(std::string_view text) { return brindlow::unicode::scalar_count(brindlow::unicode::to_valid_utf8(text)); }

std::size_t word_count(std::string_view text) {
  std::size_t n = 0;
  bool in_word = false;
  for (char c : text) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    if (!space && !in_word) ++n;
    in_word = !space;
  }
  return n;
}

void close_visibly(const shell::AppHandle& app, std::uint64_t operation_id) {
  if (auto coordinator = app.try_state<TranscriptionCoordinator>(); coordinator && !coordinator->owns_feedback(operation_id)) {
    return;
  }
  windows::overlay::hide_recording_overlay(app);
  if (auto tray = app.try_state<DictationTray>()) tray->set_idle();
}

void Pipeline::close_visibly(const shell::AppHandle& app) const { stop_pipeline::close_visibly(app, job_.operation_id); }

// Ends its operation when the pipeline stops short of doing so; the pasting
// stage belongs to insertion, which ends the operation on the main thread.
class FinishGuard {
 public:
  FinishGuard(shell::AppHandle app, std::string binding_id, std::uint64_t operation_id)
      : app_(std::move(app)), binding_id_(std::move(binding_id)), operation_id_(operation_id) {}
  FinishGuard(const FinishGuard&) = delete;
  FinishGuard& operator=(const FinishGuard&) = delete;
  ~FinishGuard() {
    run_catching_panic([&] {
      if (auto store = app_.try_state<ActiveContextStore>()) store->clear_active_context(binding_id_);
      auto coordinator = app_.try_state<TranscriptionCoordinator>();
      if (!coordinator) return;
      const auto stage = coordinator->stage_of(operation_id_);
      if (stage && *stage != State::Pasting) {
        coordinator->fail_operation(app_, operation_id_, "pipeline-aborted");
      }
    });
  }

 private:
  shell::AppHandle app_;
  std::string binding_id_;
  std::uint64_t operation_id_;
};

// Lives while either half of the pipeline (up to the recognition, then the
// finish in order) runs or waits; its end keeps what is unsettled and then
// fails the operation if nothing took it over, also when a step threw.
struct Pipeline::Frame {
  explicit Frame(std::shared_ptr<Pipeline> owner)
      : pipeline(std::move(owner)), guard(pipeline->job_.app, pipeline->job_.binding_id, pipeline->job_.operation_id) {}
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  ~Frame() {
    run_catching_panic([&] { pipeline->keep_unsettled_recording(); });
    // A dictation that ends without a paste has no text to keep waiting.
    if (!pipeline->pauses_handed_on_) run_catching_panic([&] { pipeline->job_.recorder->save_learnt_pauses(); });
  }

  std::shared_ptr<Pipeline> pipeline;
  FinishGuard guard;  // its end comes after the keeping above
};

void Pipeline::run() {
  // The deepest work of a dictation runs here: an overflow on this pool
  // thread must still leave its record and unmute the output.
  (void)process::ensure_fatal_signal_stack();
  auto frame = std::make_shared<Frame>(shared_from_this());
  const bool chunked = job_.chunking != nullptr;
  profiler_ = std::make_shared<observability::SharedPipelineProfiler>(observability::PipelineProfiler(
      job_.clock, job_.binding_id, chunked ? "chunked" : "single-shot", job_.transcription->get_current_model(),
      job_.transcription->get_current_model_name()));
  // The clock runs from the press, so the hand-over to this thread counts.
  profiler_->with([&](observability::PipelineProfiler& p) {
    p.started_at = job_.pressed_at;
    p.push_step_since("stop_handoff", job_.pressed_at);
  });
  LOG.debug("Starting async transcription task for binding: {}, action: {}", job_.binding_id,
            action_debug(job_.selected_action));
  // Beside the recognition: the paste then need not ask the field what
  // stands before its caret while the person waits.
  insertion::clipboard::read_caret_ahead(job_.app);
  const auto t_stop = job_.clock->now();
  // The learnt pauses cost a settings write: they are saved once the text
  // is in (finish), or when the pipeline ends without it. A quit pastes
  // nothing and ends the process once this pipeline is done, which the
  // settings writer's own thread would not be: they go at once then.
  auto c = coordinator();
  const bool quitting = c && c->quitting();
  if (quitting) pauses_handed_on_ = true;
  std::optional<std::vector<float>> samples = job_.recorder->stop_recording(
      job_.binding_id, quitting ? audio::PauseSaving::AtStop : audio::PauseSaving::Deferred);
  // Handed off here, released off this thread: the text never waits for the
  // grabs, and the next dictation's start, which registers them again only
  // once this one has let the microphone go, waits for the release first.
  if (auto shortcuts = job_.app.try_state<RecordingShortcuts>()) shortcuts->unregister_recording_shortcuts();
  const char* path_detail = chunked ? "chunked-path" : "single-shot-path";
  if (!samples) {
    if (auto c = coordinator()) c->mark_microphone_released(job_.operation_id);
    capture_failure(t_stop, path_detail, chunked);
    return;
  }
  if (auto sounds = job_.app.try_state<audio::AudioFeedback>()) sounds->play_feedback_sound(audio::SoundType::Stop);
  if (job_.settings.auto_pause_media) {
    if (auto media = job_.app.try_state<audio::MediaControl>()) media->resume_media();
  }
  recording_ = std::move(*samples);
  const std::size_t n = recording_.size();
  profiler_->with([&](observability::PipelineProfiler& p) {
    p.audio_duration_ms = observability::audio_duration_ms_for_samples(n);
    p.push_step_since("stop_recording", t_stop, std::string(path_detail));
  });
  if (chunked) {
    LOG.debug("Recording stopped in {}, {} samples total", debug_duration(job_.clock->now() - t_stop), n);
  } else {
    LOG.debug("Recording stopped in {}, {} samples", debug_duration(job_.clock->now() - t_stop), n);
  }
  if (!is_operation_active(job_.app, job_.operation_id)) return;
  coordinator()->transition_active(job_.app, job_.operation_id, State::Transcribing, "transcribing");
  if (auto tray = job_.app.try_state<DictationTray>()) tray->set_transcribing();
  windows::overlay::show_overlay_state(job_.app, "transcribing");
  // Only now: a press from here on starts the next dictation, whose overlay
  // and tray this one's must not overwrite.
  coordinator()->mark_microphone_released(job_.operation_id);

  std::optional<FinalTranscription> final_result = chunked ? chunked_route(recording_) : single_shot_route(recording_);
  if (!final_result) return;
  recognised_ = final_result->output.text;
  // Texts arrive in the order they were spoken: the dictation before this
  // one (still finishing when this one started) is pasted and saved first.
  // Its paste and save may be queued on this very pool, so this thread
  // does not wait for them: the finish is handed on once they are done.
  const auto t_order = job_.clock->now();
  if (coordinator()->earlier_ended(job_.operation_id)) {
    // The usual case: nothing before this one is still finishing, and a
    // hand-over to another thread would only cost the person its wake-up.
    push_step_since("order_wait", t_order, std::nullopt);
    finish(std::move(*final_result));
    return;
  }
  auto result = std::make_shared<FinalTranscription>(std::move(*final_result));
  coordinator()->after_earlier(
      job_.operation_id, ORDER_WAIT_LIMIT, [frame, result, t_order](bool in_order) {
        auto runtime = frame->pipeline->job_.app.try_state<AsyncRuntime>();
        spawn_or_detach(runtime.get(), RuntimeLane::Blocking, [frame, result, t_order, in_order] {
          (void)process::ensure_fatal_signal_stack();
          Pipeline& self = *frame->pipeline;
          self.push_step_since("order_wait", t_order, std::nullopt);
          if (!in_order) {
            LOG.warn("Operation {} goes on without the one before it finished (at most {}s)",
                     self.job_.operation_id, ORDER_WAIT_LIMIT.count());
          }
          self.finish(std::move(*result));
        });
      });
}


std::shared_ptr<TranscriptionCoordinator> Pipeline::coordinator() const {
  return job_.app.try_state<TranscriptionCoordinator>();
}

std::optional<std::string_view> Pipeline::device() const {
  if (!job_.settings.selected_microphone) return std::nullopt;
  return std::string_view(*job_.settings.selected_microphone);
}

void Pipeline::report(std::string_view code, std::string message, std::optional<std::string> model) {
  observability::emit_runtime_error_with_context(job_.app, code, observability::RuntimeErrorStage::Transcription,
                                           std::move(message), job_.operation_id, device(),
                                           model ? std::optional<std::string_view>(*model) : std::nullopt);
}

void Pipeline::mark_error_and_emit(std::string_view code, bool zero_chars) {
  profiler_->with([&](observability::PipelineProfiler& p) {
    if (zero_chars) p.transcription_chars = 0;
    p.mark_error(code);
    p.emit(job_.app);
  });
}

void Pipeline::push_step_since(std::string_view step, Clock::SteadyTime since, std::optional<std::string> detail) {
  profiler_->with([&](observability::PipelineProfiler& p) { p.push_step_since(step, since, std::move(detail)); });
}

void Pipeline::capture_failure(Clock::SteadyTime t_stop, const char* path_detail, bool chunked) {
  std::string message = chunked ? "No samples returned when stopping recording for binding '" + job_.binding_id +
                                      "' (chunked path)"
                                : "No samples returned when stopping recording for binding '" + job_.binding_id + "'";
  LOG.warn("{}", message);
  const auto model = job_.transcription->get_current_model();
  observability::emit_runtime_error_with_context(job_.app, "CAPTURE_NO_SAMPLES", observability::RuntimeErrorStage::Capture,
                                           message, job_.operation_id, device(),
                                           model ? std::optional<std::string_view>(*model) : std::nullopt);
  profiler_->with([&](observability::PipelineProfiler& p) {
    p.mark_error("CAPTURE_NO_SAMPLES");
    p.push_step_since("stop_recording", t_stop, std::string(path_detail));
    p.emit(job_.app);
  });
  close_visibly(job_.app);
  if (auto c = coordinator()) c->fail_operation(job_.app, job_.operation_id, "capture-no-samples");
}

settings::AppSettings Pipeline::read_settings() const {
  auto facilities = job_.app.try_state<DictationFacilities>();
  return facilities && facilities->read_settings ? facilities->read_settings() : job_.settings;
}

}  // namespace stop_pipeline

EmptyTranscriptionReport empty_transcription_error(std::span<const float> samples) {
  const double duration = static_cast<double>(samples.size()) / 16000.0;
  double sum = 0;
  double peak = 0;
  for (float s : samples) {
    sum += static_cast<double>(s) * s;
    peak = std::max(peak, static_cast<double>(std::fabs(s)));
  }
  const double rms = samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
  if (duration >= 1.0 && (peak >= 0.02 || rms >= 0.003)) {
    return {"AUDIO_CAPTURED_EMPTY_TRANSCRIPT", "audio-captured-empty-transcription",
            fmt::format("Audio signal was captured ({:.1f}s, rms {:.4f}, peak {:.4f}), but transcription returned "
                        "empty output; paste skipped",
                        duration, rms, peak)};
  }
  return {"NO_SPEECH_DETECTED", "no-speech", "No speech detected in the captured audio; paste skipped"};
}

void stop_transcription_action(const shell::AppHandle& app, const std::string& binding_id, bool post_process) {
  // Only a recording can stop. A second stop once the first took the
  // recording (a press while transcribing) would find no samples and fail
  // the dictation whose text is on its way; one while the start is still
  // preparing the microphone would take away the shortcuts it registers.
  std::optional<Clock::SteadyTime> pressed_at;
  if (auto coordinator = app.try_state<TranscriptionCoordinator>()) {
    const CoordinatorState state = coordinator->current_stage();
    pressed_at = state.stop_input_at;
    if (state.active_operation_id && !is_capturing(state.stage)) {
      LOG.debug("Ignoring stop for '{}': operation {} is {}, not recording", binding_id, *state.active_operation_id,
                observability::lifecycle_state_text(state.stage));
      return;
    }
  }
  auto shortcuts = app.try_state<RecordingShortcuts>();
  if (shortcuts) shortcuts->reset_cancel_confirmation();
  // A stop that goes no further gives the shortcuts back here; one that
  // goes on gives them back once the recorder has stopped (Pipeline::run),
  // since releasing the grabs goes through the keyboard thread one by one.
  auto release_shortcuts = [&] {
    if (shortcuts) shortcuts->unregister_recording_shortcuts();
  };
  auto facilities = app.try_state<DictationFacilities>();
  const std::shared_ptr<Clock> clock = facilities && facilities->clock ? facilities->clock : Clock::real();
  const auto started = clock->now();
  LOG.info("stop_transcription_action called binding={}", binding_id);
  auto coordinator = app.try_state<TranscriptionCoordinator>();
  if (!coordinator) {
    LOG.error("TranscriptionCoordinator not initialized");
    release_shortcuts();
    return;
  }
  const auto operation_id = coordinator->active_operation_id();
  if (!operation_id) {
    LOG.debug("Ignoring stop for '{}' without active operation", binding_id);
    release_shortcuts();
    return;
  }
  const auto active_binding = coordinator->active_binding_id();
  if (active_binding != binding_id) {
    LOG.warn("stop_transcription_action: binding_id mismatch — received='{}' active={}; stop signal dropped (diagnostic)",
             binding_id, debug_option(active_binding));
    release_shortcuts();
    return;
  }
  coordinator->transition_active(app, *operation_id, State::Stopping, "recording-stopping");

  stop_pipeline::StopJob job;
  job.app = app;
  job.binding_id = binding_id;
  job.operation_id = *operation_id;
  job.post_process = post_process;
  job.recorder = app.try_state<audio::AudioRecordingManager>();
  job.transcription = app.try_state<speech::TranscriptionManager>();
  job.history = app.try_state<stores::HistoryManager>();
  job.clock = clock;
  job.pressed_at = pressed_at.value_or(started);
  if (!job.recorder || !job.transcription) {
    LOG.error("Dictation stop without {}", !job.recorder ? "AudioRecordingManager" : "TranscriptionManager");
    coordinator->fail_operation(app, *operation_id, "pipeline-aborted");
    release_shortcuts();
    return;
  }
  if (auto mute = app.try_state<audio::OutputMute>()) {
    mute->remove_mute();
    LOG.debug("Mute removed");
  }
  job.settings = facilities && facilities->read_settings ? facilities->read_settings() : settings::AppSettings{};
  if (job.settings.app_context_enabled) {
    if (auto store = app.try_state<ActiveContextStore>()) job.app_context = store->active_context(binding_id);
  }
  CoordinatorState state = coordinator->current_stage();
  if (state.active_operation_id == operation_id) job.selected_action = state.selected_action_key;
  if (auto sessions = app.try_state<ChunkedSessions>()) job.chunking = sessions->take_session();
  job.order_hold = coordinator->hold_order(*operation_id);

  auto pipeline = std::make_shared<stop_pipeline::Pipeline>(std::move(job));
  auto task = [pipeline] { pipeline->run(); };
  // The pipeline waits on the model, the cloud and the language model; on
  // the short-task pool two such waits would hold back every command and
  // the cancel shortcut queued behind them.
  spawn_or_detach(app.try_state<AsyncRuntime>().get(), RuntimeLane::Blocking, std::move(task));
  LOG.debug("TranscribeAction::stop completed in {}", debug_duration(clock->now() - started));
}

}  // namespace brindlow::dictation

