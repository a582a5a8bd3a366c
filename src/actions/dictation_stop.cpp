/*
 * Ends a dictation. stop_transcription_action checks that the operation may stop, gathers what the
 * work needs into a StopJob and starts a Pipeline on a task that may block. Pipeline::run takes
 * the samples from the recorder and recognises them by the chunked or the single-shot route;
 * finish then rescues weak results, post-processes the text and dispatches it for insertion. The
 * coordinator's active operation id is checked again after slow steps, so an operation that ended
 * meanwhile inserts nothing. On the way out, run first offers an unsettled recording to the
 * history and then fails the operation if it is still active and not pasting.
 */
#include "actions/dictation_stop.h"

#include <cmath>
#include <thread>

#include "actions/transcription_coordinator.h"
#include "cloud_transcription/brindlow_cloud.h"
#include "common/debug_text.h"
#include "common/http/client.h"
#include "common/logging/log.h"
#include "common/panic.h"
#include "common/runtime.h"
#include "common/text/unicode.h"
#include "managers/audio.h"
#include "managers/history.h"
#include "processing/post_processing_prompts.h"
#include "managers/model.h"
#include "managers/model_selection.h"
#include "managers/transcription.h"
#include "managers/transcription_assessment.h"
#include "managers/transcription_inference.h"
#include "managers/transcription_recovery.h"
#include "platform/insertion_dispatch.h"
#include "platform/media_control.h"
#include "platform/overlay.h"
#include "platform/sounds.h"
#include "runtime/app_context_category.h"
#include "runtime/pipeline_profiler.h"
#include "runtime/post_processing_step.h"
#include "runtime/recovery/decisions.h"
#include "runtime/recovery/french_fallback.h"
#include "runtime/runtime_observability.h"
#include "runtime/session_glossary.h"
#include "runtime/telemetry.h"
#include "settings/builtin_post_process.h"

namespace brindlow::actions {

namespace {

const logging::Logger LOG("brindlow_app_lib::actions::transcribe");

using State = runtime::TranscriptionLifecycleState;
using Profiler = std::shared_ptr<runtime::SharedPipelineProfiler>;
// A float, so that dividing a sample count by it keeps fractions of a second: 24000 samples give
// 1.5 s, not 1.
constexpr float SAMPLE_RATE = 16000.0f;
constexpr std::size_t FULL_AUDIO_PADDING_SAMPLES = 4000;  // 250 ms
constexpr std::string_view NO_MODEL_INSTALLED_MESSAGE = "No speech model is installed: see Get started";

// Only the chunked route sets this, from its chunk counts. Single-shot results stay Normal even
// when their text is blank, which is why finish has a separate check for blank text after handling
// the outcomes.
enum class FinalOutcome { Normal, NoSpeech, Partial };

// What recognition made of the recording (which stays the pipeline's).
struct FinalTranscription {
  managers::TranscriptionOutput output;
  // Set for cloud results only. history_record prefers it to the name of the loaded local model,
  // which had no part in that text.
  std::optional<std::string> engine_label;
  // The chunk session's own id on the chunked route, the operation id on the single-shot ones.
  // Telemetry and post-processing file their entries under it.
  std::uint64_t session_id = 0;
  std::uint64_t chunk_count = 1;
  std::uint64_t failed_chunks = 0;
  FinalOutcome outcome = FinalOutcome::Normal;
};

// Everything the pipeline task owns, captured when the stop spawns it.
struct StopJob {
  shell::AppHandle app;
  std::string binding_id;
  std::uint64_t operation_id = 0;
  bool post_process = false;
  std::optional<std::uint8_t> selected_action;
  std::optional<runtime::AppTranscriptionContext> app_context;
  // A snapshot taken at the stop. finish decides on post-processing from it, while the recognition
  // routes call read_settings for the current values and fall back to this copy when no reader is
  // registered.
  settings::AppSettings settings;
  // Null means that no chunk session was running, and so selects the single-shot route.
  std::unique_ptr<ChunkedSessionHandle> chunking;
  std::shared_ptr<managers::audio::AudioRecordingManager> recorder;
  std::shared_ptr<managers::TranscriptionManager> transcription;
  std::shared_ptr<managers::HistoryManager> history;
  std::shared_ptr<Clock> clock;
};

std::string action_debug(const std::optional<std::uint8_t>& key) {
  return key ? "Some(" + std::to_string(*key) + ")" : std::string("None");
}

std::string seconds_text(float seconds) { return fmt::format("{:.2f}", seconds); }

// Repairs invalid UTF-8 first and counts Unicode scalars rather than bytes, so "é" stored in two
// bytes counts as one.
std::size_t char_count(std::string_view text) { return brindlow::text::scalar_count(brindlow::text::to_valid_utf8(text)); }

// Counts the steps from a separator into a word, so runs of separators and blanks at either end
// add nothing: "  two  words " gives 2. Only the six ASCII white space characters separate words;
// a non-breaking space stays inside one.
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

void tray_idle(const shell::AppHandle& app) {
  if (auto tray = app.try_state<DictationTray>()) tray->set_idle();
}

// For the paths that end without inserting text. Their callers run it before they complete or fail
// the operation, so the overlay and the tray do not go on showing work that is over.
void close_visibly(const shell::AppHandle& app) {
  platform::overlay::hide_recording_overlay(app);
  tray_idle(app);
}

// Ends its operation when the pipeline stops short of doing so; the pasting
// stage belongs to insertion, which ends the operation on the main thread.
class FinishGuard {
 public:
  FinishGuard(shell::AppHandle app, std::string binding_id, std::uint64_t operation_id)
      : app_(std::move(app)), binding_id_(std::move(binding_id)), operation_id_(operation_id) {}
  // A copy would run the destructor a second time and could fail the operation while the pipeline
  // is still working on it.
  FinishGuard(const FinishGuard&) = delete;
  FinishGuard& operator=(const FinishGuard&) = delete;
  ~FinishGuard() {
    // The destructor may run while another exception unwinds the stack, and an exception leaving
    // it then would end the process.
    run_catching_panic([&] {
      // Happens on each exit, successful ones included. The job carries its own copy of the
      // context, so clearing the store takes nothing away from the pipeline.
      if (auto store = app_.try_state<ActiveContextStore>()) store->clear_active_context(binding_id_);
      auto coordinator = app_.try_state<TranscriptionCoordinator>();
      if (!coordinator) return;
      CoordinatorState state = coordinator->current_stage();
      // The id check keeps a late exit of this pipeline from failing an operation that started
      // after its own. When the pipeline has already completed or failed its operation, it also
      // prevents a second ending.
      if (state.active_operation_id == operation_id_ && state.stage != State::Pasting) {
        coordinator->fail_operation(app_, operation_id_, "pipeline-aborted");
      }
    });
  }

 private:
  shell::AppHandle app_;
  std::string binding_id_;
  std::uint64_t operation_id_;
};

// One object serves one stop: run moves parts of the job and the recording away, so it cannot be
// called again. The members hand data from step to step: run fills recording_ and recognised_,
// finish and its helpers set settled_, and the exit guard reads all three to decide whether the
// recording still has to be kept.
class Pipeline {
 public:
  explicit Pipeline(StopJob job) : job_(std::move(job)) {}

  void run() {
    // Declared before keep because locals are destroyed in reverse order. Swapping the two would
    // fail the operation before the recording has been looked after.
    FinishGuard guard(job_.app, job_.binding_id, job_.operation_id);
    // Runs before the guard fails the operation, also when a step throws.
    struct KeepOnExit {
      Pipeline& pipeline;
      ~KeepOnExit() {
        run_catching_panic([&] { pipeline.keep_unsettled_recording(); });
      }
    } keep{*this};
    // Noted now because chunked_route moves the session handle out of the job, after which the
    // pointer would be null for both routes.
    const bool chunked = job_.chunking != nullptr;
    profiler_ = std::make_shared<runtime::SharedPipelineProfiler>(runtime::PipelineProfiler(
        job_.clock, job_.binding_id, chunked ? "chunked" : "single-shot", job_.transcription->get_current_model(),
        job_.transcription->get_current_model_name()));
    LOG.debug("Starting async transcription task for binding: {}, action: {}", job_.binding_id,
              action_debug(job_.selected_action));
    const auto t_stop = job_.clock->now();
    // An empty optional is a capture failure and ends here. A vector without samples is not: it
    // goes on to recognition like any other recording.
    std::optional<std::vector<float>> samples = job_.recorder->stop_recording(job_.binding_id);
    const char* path_detail = chunked ? "chunked-path" : "single-shot-path";
    if (!samples) {
      capture_failure(t_stop, path_detail, chunked);
      return;
    }
    // Sound and media come back only after the recorder has stopped, so neither can end up in the
    // recording.
    if (auto sounds = job_.app.try_state<platform::AudioFeedback>()) sounds->play_feedback_sound(platform::SoundType::Stop);
    if (job_.settings.auto_pause_media) {
      if (auto media = job_.app.try_state<platform::MediaControl>()) media->resume_media();
    }
    // Moved into the member before anything else can fail, because the exit guard can only keep
    // what is stored there. The routes below work on references to it.
    recording_ = std::move(*samples);
    const std::size_t n = recording_.size();
    profiler_->with([&](runtime::PipelineProfiler& p) {
      p.audio_duration_ms = runtime::audio_duration_ms_for_samples(n);
      p.push_step_since("stop_recording", t_stop, std::string(path_detail));
    });
    if (chunked) {
      LOG.debug("Recording stopped in {}, {} samples total", debug_duration(job_.clock->now() - t_stop), n);
    } else {
      LOG.debug("Recording stopped in {}, {} samples", debug_duration(job_.clock->now() - t_stop), n);
    }
    if (!is_operation_active(job_.app, job_.operation_id)) return;
    // is_operation_active is false without a coordinator, so reaching this line means that one is
    // registered.
    coordinator()->transition_active(job_.app, job_.operation_id, State::Transcribing, "transcribing");
    if (auto tray = job_.app.try_state<DictationTray>()) tray->set_transcribing();
    platform::overlay::show_overlay_state(job_.app, "transcribing");

    // An empty result means that the route has already reported its failure, or that the operation
    // ended meanwhile. Either way nothing is left to do here but return and let the two guards
    // run.
    std::optional<FinalTranscription> final_result = chunked ? chunked_route(recording_) : single_shot_route(recording_);
    if (!final_result) return;
    // Copied before finish takes the result, so a cancelled or throwing later step still leaves
    // the words for keep_unsettled_recording. It is the text as recognised, before any recovery or
    // post-processing.
    recognised_ = final_result->output.text;
    finish(std::move(*final_result));
  }

 private:
  std::shared_ptr<TranscriptionCoordinator> coordinator() const {
    return job_.app.try_state<TranscriptionCoordinator>();
  }

  // The view points into job_.settings, so it is valid only while this pipeline lives and its
  // settings stay unchanged.
  std::optional<std::string_view> device() const {
    if (!job_.settings.selected_microphone) return std::nullopt;
    return std::string_view(*job_.settings.selected_microphone);
  }

  void report(std::string_view code, std::string message, std::optional<std::string> model) {
    runtime::emit_runtime_error_with_context(job_.app, code, runtime::RuntimeErrorStage::Transcription,
                                             std::move(message), job_.operation_id, device(),
                                             model ? std::optional<std::string_view>(*model) : std::nullopt);
  }

  // Closes the profile on paths that do not reach insertion, so record the steps that belong in it
  // beforehand. With zero_chars the profile states a count of 0, for a recognition that ran and
  // gave blank text, instead of leaving the count as it was.
  void mark_error_and_emit(std::string_view code, bool zero_chars = false) {
    profiler_->with([&](runtime::PipelineProfiler& p) {
      if (zero_chars) p.transcription_chars = 0;
      p.mark_error(code);
      p.emit(job_.app);
    });
  }

  void push_step_since(std::string_view step, Clock::SteadyTime since, std::optional<std::string> detail) {
    profiler_->with([&](runtime::PipelineProfiler& p) { p.push_step_since(step, since, std::move(detail)); });
  }

  // Runs before recording_ is filled, so the exit guard finds nothing to keep. The operation is
  // failed here with its own reason, ahead of the guard's general "pipeline-aborted".
  void capture_failure(Clock::SteadyTime t_stop, const char* path_detail, bool chunked) {
    std::string message = chunked ? "No samples returned when stopping recording for binding '" + job_.binding_id +
                                        "' (chunked path)"
                                  : "No samples returned when stopping recording for binding '" + job_.binding_id + "'";
    LOG.warn("{}", message);
    const auto model = job_.transcription->get_current_model();
    runtime::emit_runtime_error_with_context(job_.app, "CAPTURE_NO_SAMPLES", runtime::RuntimeErrorStage::Capture,
                                             message, job_.operation_id, device(),
                                             model ? std::optional<std::string_view>(*model) : std::nullopt);
    profiler_->with([&](runtime::PipelineProfiler& p) {
      p.mark_error("CAPTURE_NO_SAMPLES");
      p.push_step_since("stop_recording", t_stop, std::string(path_detail));
      p.emit(job_.app);
    });
    close_visibly(job_.app);
    if (auto c = coordinator()) c->fail_operation(job_.app, job_.operation_id, "capture-no-samples");
  }

  std::string deduplicate(std::string_view assembled, std::string_view next, std::size_t max_words) const {
    if (auto sessions = job_.app.try_state<ChunkedSessions>()) {
      return sessions->deduplicate_boundary_n(assembled, next, max_words);
    }
    // Without the chunk assembly's de-duplication the pieces are joined
    // whole: a repeated boundary word is better than a lost one.
    return std::string(next);
  }

  // An English assembly that lost its ending or left seam artefacts is
  // transcribed again whole; the new text replaces it only when the
  // recovery rules say it is better.
  void english_full_audio_recovery(ChunkAssemblySummary& assembly, const std::vector<float>& samples,
                                   std::uint64_t session_id) {
    const std::string language = read_settings().selected_language;
    if (!runtime::recovery::should_attempt_english_full_audio_recovery(language, assembly.text, samples.size(),
                                                                       assembly.tail)) {
      return;
    }
    const auto t = job_.clock->now();
    // A quarter second of silence lets the decoder finish the last word.
    std::vector<float> padded;
    // Reserves the padded length at once, so neither the copy nor the added silence has to
    // reallocate: 32000 samples (2 s) need room for 36000.
    padded.reserve(samples.size() + FULL_AUDIO_PADDING_SAMPLES);
    padded.assign(samples.begin(), samples.end());
    padded.resize(samples.size() + FULL_AUDIO_PADDING_SAMPLES, 0.0f);
    auto full = job_.transcription->transcribe_detailed_request(std::move(padded), job_.app_context);
    if (full.is_err()) {
      LOG.warn("Parakeet full-audio recovery failed: {}", full.error());
      push_step_since("parakeet_full_audio_recovery", t, std::string("failed"));
      return;
    }
    // The length passed is that of the real recording, without the added silence, so the candidate
    // is judged against what was actually spoken.
    auto promoted = runtime::recovery::full_audio_recovery_candidate(assembly.text, full->text, samples.size());
    if (!promoted) {
      push_step_since("parakeet_full_audio_recovery", t, std::string("rejected"));
      return;
    }
    LOG.info("Promoting Parakeet full-audio recovery after empty chunk: {} -> {} words", word_count(assembly.text),
             word_count(*promoted));
    // Needs assembly.counters to be present; chunked_route checks that before calling. The counter
    // and the word count are changed in the assembly itself because chunked_route hands both to
    // the diagnostics afterwards.
    assembly.counters->finalization_recoveries += 1;
    assembly.assembled_word_count = word_count(*promoted);
    // Logs old and new text side by side, so it has to come before the move below empties the
    // candidate and overwrites the old text.
    if (auto telemetry = job_.app.try_state<runtime::TranscriptionTelemetry>()) {
      telemetry->log_text_transform(session_id, "full_audio_recovery", assembly.text, *promoted);
      telemetry->log_session_text_stage(session_id, "after_full_audio_recovery", *promoted);
    }
    assembly.text = std::move(*promoted);
    push_step_since("parakeet_full_audio_recovery", t, std::string("promoted"));
  }

  std::optional<FinalTranscription> chunked_route(const std::vector<float>& samples) {
    const auto t_transcribe = job_.clock->now();
    // Read before the handle is moved out of the job on the next line.
    const std::uint64_t session_id = job_.chunking->session_id();
    std::shared_ptr<ChunkedSessionHandle> handle(std::move(job_.chunking));
    ChunkAssemblySummary assembly;
    // The pipeline already runs where blocking is allowed; a second task
    // awaited from here could queue behind the very pipelines that wait on
    // it. A failed assembly counts as an empty one.
    auto copy = samples;
    // finalize takes the samples over, so it gets a copy: the recovery below and later the history
    // still need the recording. Whatever a throwing finalize had already written into the assembly
    // is discarded by the reset.
    if (!run_catching_panic([&] { assembly = handle->finalize(std::move(copy)); })) assembly = ChunkAssemblySummary{};
    // Recovery transcribes the whole recording again, which is not worth the wait for an operation
    // that has ended. An assembly without counters, such as one whose finalize threw, is left out
    // too.
    if (assembly.counters && is_operation_active(job_.app, job_.operation_id)) {
      english_full_audio_recovery(assembly, samples, session_id);
    }
    // The time runs from before finalize, so this step includes a full-audio recovery, which also
    // has a step of its own. The two must not be added up.
    push_step_since("chunk_finalize_and_assemble", t_transcribe,
                    fmt::format("chunks={} failed_chunks={}", assembly.total_chunks, assembly.failed_chunks));
    if (assembly.counters) {
      // Closes the diagnostics record the start of the session opened.
      auto diagnostics = job_.app.try_state<runtime::ParakeetDiagnosticsState>();
      // Done before the check for an active operation below, so the record is closed for a
      // cancelled dictation too.
      auto record = diagnostics ? diagnostics->finish_session(session_id, *assembly.counters, samples.size(),
                                                              assembly.assembled_word_count)
                                : std::nullopt;
      auto telemetry = job_.app.try_state<runtime::TranscriptionTelemetry>();
      if (record && telemetry) telemetry->log_session_quality_summary(session_id, *record);
    }
    if (!is_operation_active(job_.app, job_.operation_id)) return std::nullopt;
    LOG.debug("Chunked assembly done: {} chunks, chars={}, words={}", assembly.total_chunks, char_count(assembly.text),
              word_count(assembly.text));
    // Must come before the move below, which leaves assembly.text without its content.
    emit_transcription_preview(job_.app, job_.operation_id, "processing", assembly.text);
    FinalTranscription result;
    result.output.text = std::move(assembly.text);
    result.session_id = session_id;
    result.chunk_count = assembly.total_chunks;
    result.failed_chunks = assembly.failed_chunks;
    // A failed chunk outweighs the rest: 5 chunks with 1 failed give Partial, 0 chunks with none
    // failed give NoSpeech, and 3 chunks with none failed give Normal even when their text is
    // blank.
    result.outcome = assembly.failed_chunks > 0 ? FinalOutcome::Partial
                     : assembly.total_chunks == 0 ? FinalOutcome::NoSpeech
                                                  : FinalOutcome::Normal;
    return result;
  }

  // Chooses between three ways: refuse when no model is selected and the cloud is no option, ask
  // the cloud and fall back to a local engine, or transcribe locally. The settings are read once
  // here and passed on, so one dictation does not mix two versions of them.
  std::optional<FinalTranscription> single_shot_route(const std::vector<float>& samples) {
    const float audio_seconds = static_cast<float>(samples.size()) / SAMPLE_RATE;
    settings::AppSettings current = read_settings();
    // An id made of white space counts as no selection, as it does in local_fallback_ready.
    const bool no_model = brindlow::text::trim_white_space(current.selected_model).empty();
    // Without a model the cloud is the only way, but not for someone who
    // chose this computer, nor towards a host that can never answer.
    if (no_model && (current.transcription_engine_mode == settings::TranscriptionEngineMode::Local ||
                     !cloud_host_can_answer(current))) {
      no_model_installed();
      return std::nullopt;
    }
    // The check above has already turned away a missing model in Local mode or with a host that
    // cannot answer. So no_model here means that the cloud may be tried, even if the mode does not
    // name it.
    const bool cloud = current.transcription_engine_mode == settings::TranscriptionEngineMode::GroqCloud || no_model;
    // Noted before any switch, because apply_model_override returns it as the model to load again
    // afterwards.
    const std::optional<std::string> current_model = job_.transcription->get_current_model();
    auto t_transcribe = job_.clock->now();

    if (cloud) {
      auto facilities = job_.app.try_state<DictationFacilities>();
      auto text = cloud_transcription::transcribe_with_brindlow_cloud(
          samples, current, facilities ? facilities->read_cloud_token : cloud_transcription::TokenReader{});
      if (text.is_ok()) {
        push_step_since("transcribe_brindlow_cloud", t_transcribe,
                        fmt::format("chars={} duration_s={}", char_count(*text), seconds_text(audio_seconds)));
        FinalTranscription result;
        result.output.text = std::move(text).value();
        result.engine_label = std::string(cloud_transcription::ENGINE_LABEL);
        result.session_id = job_.operation_id;
        emit_transcription_preview(job_.app, job_.operation_id, "processing", result.output.text);
        return result;
      }
      // More than a question: it may load the selected model and block until that is done. Ask it
      // once, and only after the cloud has failed.
      const bool has_local = local_fallback_ready(current);
      push_step_since("transcribe_brindlow_cloud", t_transcribe,
                      std::string(has_local ? "failed_local_fallback" : "failed_no_local_fallback"));
      if (!has_local) {
        const std::string message = "Brindlow Cloud transcription failed: " + text.error();
        LOG.error("{}", message);
        report("CLOUD_TRANSCRIPTION_FAILED", message, std::nullopt);
        mark_error_and_emit("CLOUD_TRANSCRIPTION_FAILED");
        close_visibly(job_.app);
        if (auto c = coordinator()) c->fail_operation(job_.app, job_.operation_id, "cloud-transcription-failed");
        return std::nullopt;
      }
      LOG.warn("Brindlow Cloud transcription failed, falling back to local engine: {}", text.error());
      // Restarts the clock, so the local step does not include the time lost on the cloud request
      // and on loading a model.
      t_transcribe = job_.clock->now();
      // Without override inputs the fallback does not switch models for the language; it uses the
      // one that local_fallback_ready found or loaded.
      return local_route(samples, current, audio_seconds, t_transcribe, std::nullopt);
    }
    return local_route(samples, current, audio_seconds, t_transcribe,
                       OverrideInputs{current_model});
  }

  // Looks only at the configured address and sends no request. An address that cannot be parsed
  // counts as one that cannot answer.
  static bool cloud_host_can_answer(const settings::AppSettings& current) {
    auto url = http::parse_url(cloud_transcription::brindlow_cloud_audio_transcriptions_url(current.post_process_providers));
    return url.is_ok() && !settings::is_placeholder_host(url->host);
  }

  // The recording stays the pipeline's: it is kept when recordings are.
  void no_model_installed() {
    const std::string message(NO_MODEL_INSTALLED_MESSAGE);
    LOG.warn("{}", message);
    runtime::emit_runtime_error_with_context(job_.app, "MODEL_NOT_INSTALLED", runtime::RuntimeErrorStage::Model, message,
                                             job_.operation_id, device(), std::nullopt);
    mark_error_and_emit("MODEL_NOT_INSTALLED");
    close_visibly(job_.app);
    if (auto c = coordinator()) c->fail_operation(job_.app, job_.operation_id, "model-not-installed");
  }

  // Whether a local engine can take over a failed cloud request: one is
  // loaded or loading, or the selected model is on disk and loads now (in
  // cloud mode nothing else would load it, and the recording is here).
  bool local_fallback_ready(const settings::AppSettings& current) {
    // Answered first, so that no load is started over a model that is already there or on its way.
    if (job_.transcription->get_current_model().has_value() || job_.transcription->is_loading()) return true;
    const std::string id(brindlow::text::trim_white_space(current.selected_model));
    auto models = job_.app.try_state<managers::ModelManager>();
    if (id.empty() || !models) return false;
    const auto info = models->get_model_info(id);
    // A model that is unknown or not on disk cannot help now: downloading it is not attempted
    // while the user waits for the text.
    if (!info || !info->is_downloaded) return false;
    LOG.info("Brindlow Cloud transcription failed; loading local model '{}' to transcribe the recording", id);
    const auto t = job_.clock->now();
    auto loaded = job_.transcription->load_model(id);
    if (loaded.is_err()) {
      LOG.warn("Failed to load local model '{}' for the cloud fallback: {}", id, loaded.error());
      return false;
    }
    push_step_since("load_local_fallback_model", t, id);
    return true;
  }

  // The presence of this struct is itself a signal: an empty optional of it means that no switch
  // may be made. Its field can be empty as well, which says that a switch is allowed but no model
  // was loaded before.
  struct OverrideInputs {
    std::optional<std::string> current_model;
  };

  // Loads a model that handles the selected language when the user's does
  // not; answers the model to restore afterwards.
  std::optional<std::string> apply_model_override(const OverrideInputs& in, const settings::AppSettings& current) {
    auto models = job_.app.try_state<managers::ModelManager>();
    if (!models) return std::nullopt;
    // Only the local route comes here, so the engine is never the cloud one.
    const managers::RuntimeModelInputs inputs{false, current.selected_model, in.current_model,
                                              {current.selected_language, current.translate_to_english}};
    const managers::RuntimeModelPlan plan = managers::plan_runtime_model(inputs, *models);
    if (plan.warning) LOG.warn("{}", *plan.warning);
    if (!plan.switch_to) return std::nullopt;
    const managers::ModelOverride& chosen = *plan.switch_to;
    const auto t = job_.clock->now();
    LOG.info("{}", managers::switch_log_line(chosen));
    auto loaded = job_.transcription->load_model(chosen.model.id);
    // A failed switch does not end the dictation. Returning nothing tells the caller that there is
    // no model to restore, and transcription goes on without the override.
    if (loaded.is_err()) {
      LOG.warn("{}", managers::fallback_load_failed_line(chosen.model.id, loaded.error()));
      return std::nullopt;
    }
    profiler_->with([&](runtime::PipelineProfiler& p) {
      p.set_model(chosen.model.id, chosen.model.name);
      p.push_step_since("model_switch_runtime_override", t, chosen.reason);
    });
    // Empty when no model was loaded before the switch; restore_model then does nothing and the
    // new model stays loaded.
    return in.current_model;
  }

  void restore_model(const std::optional<std::string>& previous) {
    if (!previous) return;
    const auto t = job_.clock->now();
    auto restored = job_.transcription->load_model(*previous);
    // Only logged, since the text has been recognised by now and a failed reload must not cost the
    // user the dictation.
    if (restored.is_err()) {
      LOG.warn("{}", managers::restore_failed_line(restored.error()));
      return;
    }
    profiler_->with([&](runtime::PipelineProfiler& p) {
      p.push_step_since("restore_original_model", t, *previous);
      p.set_model(*previous, job_.transcription->get_current_model_name());
    });
  }

  // Makes an optional model switch, then tries the French route where it applies, then the primary
  // pass if there is still no output. A primary failure is fully reported here and gives an empty
  // result. Whichever way it ends, a switched model is put back before returning.
  std::optional<FinalTranscription> local_route(const std::vector<float>& samples, const settings::AppSettings& current,
                                                float audio_seconds, Clock::SteadyTime t_transcribe,
                                                std::optional<OverrideInputs> override_inputs) {
    std::optional<std::string> previous_model;
    if (override_inputs) {
      previous_model = apply_model_override(*override_inputs, current);
      // Leaves the time of a model switch out of the transcription step; the switch records its
      // own.
      t_transcribe = job_.clock->now();
    }
    managers::TranscriptionOutput output;
    bool have_output = false;
    const std::string& language = current.selected_language;
    if (runtime::recovery::should_use_french_vadaware_fallback(language, audio_seconds)) {
      have_output = french_route(samples, language, audio_seconds, t_transcribe, output);
    }
    // Reached for two reasons: the French route did not apply, or it failed. In the second case
    // t_transcribe still counts from before that route, so the primary step includes the failed
    // attempt.
    if (!have_output) {
      auto primary = job_.transcription->transcribe_detailed_request(samples, job_.app_context);
      if (primary.is_err()) {
        const std::string message = "Transcription error: " + primary.error();
        LOG.error("{}", message);
        report("TRANSCRIPTION_FAILED", message, job_.transcription->get_current_model());
        profiler_->with([&](runtime::PipelineProfiler& p) {
          p.mark_error("TRANSCRIPTION_FAILED");
          p.push_step_since("transcribe_primary", t_transcribe, std::string("error"));
          p.emit(job_.app);
        });
        close_visibly(job_.app);
        if (auto c = coordinator()) c->fail_operation(job_.app, job_.operation_id, "transcription-failed");
        // Comes after the operation has been failed, so the user does not wait for a reload to
        // learn of the error. Its result is ignored because there is nothing left to transcribe.
        if (previous_model) (void)job_.transcription->load_model(*previous_model);
        return std::nullopt;
      }
      output = std::move(primary).value();
      profiler_->with([&](runtime::PipelineProfiler& p) {
        // The engine's own stage timings go in front of the step that spans them all, so these are
        // parts of it and not additional time.
        p.steps.insert(p.steps.end(), output.stage_timings.begin(), output.stage_timings.end());
        p.push_step_since("transcribe_primary", t_transcribe,
                          fmt::format("chars={}, duration_s={}", char_count(output.text), seconds_text(audio_seconds)));
      });
      LOG.debug("Transcription in {}: '[redacted]' ({} chars)", debug_duration(job_.clock->now() - t_transcribe),
                char_count(output.text));
    }
    restore_model(previous_model);
    emit_transcription_preview(job_.app, job_.operation_id, "processing", output.text);
    FinalTranscription result;
    result.output = std::move(output);
    // No chunk session exists on this route, so the operation id takes its place. The outcome
    // stays Normal; blank text is left for finish to deal with.
    result.session_id = job_.operation_id;
    return result;
  }

  // Returns false when the route fails, and output is then untouched, so the caller can run the
  // primary pass into it. It is written only at the end, after a possible full retry has been
  // judged.
  bool french_route(const std::vector<float>& samples, const std::string& language, float audio_seconds,
                    Clock::SteadyTime t_transcribe, managers::TranscriptionOutput& output) {
    const auto profile = runtime::recovery::french_fallback_profile(audio_seconds);
    managers::ManagerRecoveryTranscriber transcriber(job_.transcription, job_.app_context);
    // Lends the recovery code this pipeline's boundary de-duplication. The callback holds a bare
    // pointer to the pipeline, so checks must not outlive this call.
    managers::ManagerRecoveryTextChecks checks(
        [this](std::string_view a, std::string_view b, std::size_t m) { return deduplicate(a, b, m); });
    auto routed = runtime::recovery::transcribe_french_vadaware_fallback(transcriber, checks, samples, language,
                                                                         profile.chunk_samples, profile.min_pause_samples);
    if (routed.is_err()) {
      LOG.warn("French VAD-aware route {} failed, falling back to first pass: {}", profile.label, routed.error());
      return false;
    }
    std::string text = routed->text;
    std::size_t chunks = routed->chunk_count;
    // The retry can only improve the result: if it fails or is not accepted, the text of the
    // routed pass stays. An accepted retry counts as one more chunk, so 3 routed chunks are then
    // logged as 4.
    if (routed->needs_full_retry) {
      const auto t_retry = job_.clock->now();
      auto dithered = runtime::recovery::maybe_apply_french_micro_dither(samples, language, samples.size());
      auto retry = job_.transcription->transcribe_detailed_request(std::move(dithered), job_.app_context);
      if (retry.is_err()) {
        LOG.warn("French VAD-aware full retry failed: {}", retry.error());
        push_step_since("french_vadaware_full_retry", t_retry, std::string("failed"));
      } else if (runtime::recovery::should_accept_french_full_retry(checks, text, retry->text, language, audio_seconds)) {
        LOG.debug("French VAD-aware full retry promoted ({} -> {} chars)", char_count(text), char_count(retry->text));
        text = retry->text;
        ++chunks;
        push_step_since("french_vadaware_full_retry", t_retry, std::string("promoted"));
      } else {
        push_step_since("french_vadaware_full_retry", t_retry, std::string("rejected"));
      }
    }
    push_step_since("transcribe_primary", t_transcribe,
                    fmt::format("{} chars={} chunks={} duration_s={}", profile.label, char_count(text), chunks,
                                seconds_text(audio_seconds)));
    LOG.debug("French VAD-aware route {} in {}", profile.label, debug_duration(job_.clock->now() - t_transcribe));
    // Only the text is carried over. No confidence payload or first-pass assessment is set for
    // this route, unlike a primary result, which is passed on as the engine returned it.
    output = managers::TranscriptionOutput{};
    output.text = std::move(text);
    return true;
  }

  settings::AppSettings read_settings() const {
    auto facilities = job_.app.try_state<DictationFacilities>();
    return facilities && facilities->read_settings ? facilities->read_settings() : job_.settings;
  }

  // What finish may use to improve a result. The preview is an offer, taken only when the text
  // turns out blank; the drift target is the name of the language that post-processing should
  // bring the text back to. Empty means that there is nothing to offer.
  struct Recovered {
    std::optional<std::string> preview;
    std::optional<std::string> drift_target;
  };

  Recovered final_recovery(FinalTranscription& result, float audio_seconds) {
    Recovered out;
    if (auto c = coordinator()) {
      // Read before the fallback below, whose emit_transcription_preview would replace the stored
      // preview. After a blank result this is still the last live preview, since blank text never
      // overwrites it; otherwise it is normally the recognised text itself.
      auto preview = c->latest_live_preview(job_.operation_id);
      if (preview && runtime::recovery::is_viable_preview_rescue_candidate(*preview)) out.preview = std::move(preview);
    }
    const std::string& language = job_.settings.selected_language;
    if (result.output.first_pass_assessment &&
        runtime::recovery::should_attempt_parakeet_assessment_fallback(language,
                                                                       result.output.first_pass_assessment->score)) {
      const auto t = job_.clock->now();
      managers::ManagerRecoveryTranscriber transcriber(job_.transcription, job_.app_context);
      managers::ManagerRecoveryTextChecks checks(
          [this](std::string_view a, std::string_view b, std::size_t m) { return deduplicate(a, b, m); });
      auto fallback = runtime::recovery::transcribe_french_chunk14_vadaware_fallback(transcriber, checks, recording_);
      if (fallback.is_err()) {
        LOG.warn("Parakeet assessment chunk14 fallback failed: {}", fallback.error());
        push_step_since("parakeet_assessment_chunk14_fallback", t, std::string("failed"));
      } else {
        const float old_score = result.output.first_pass_assessment->score;
        const float new_score = managers::assess_parakeet_first_pass(fallback->text, language, {}, audio_seconds).score;
        // With 4 chunks and a score rising from 0.41 to 0.78, the step reads "promoted chunks=4
        // score=0.41->0.78". The rejected case shows the same figures, so the decision can be
        // checked from the profile.
        const std::string scores = fmt::format("chunks={} score={:.2f}->{:.2f}", fallback->chunk_count, old_score, new_score);
        if (runtime::recovery::should_accept_parakeet_assessment_fallback(result.output.text, fallback->text, old_score,
                                                                          new_score)) {
          if (auto telemetry = job_.app.try_state<runtime::TranscriptionTelemetry>()) {
            telemetry->log_text_transform(result.session_id, "parakeet_assessment_chunk14_fallback", result.output.text,
                                          fallback->text);
          }
          result.output.text = fallback->text;
          emit_transcription_preview(job_.app, job_.operation_id, "processing", result.output.text);
          push_step_since("parakeet_assessment_chunk14_fallback", t, "promoted " + scores);
        } else {
          push_step_since("parakeet_assessment_chunk14_fallback", t, "rejected " + scores);
        }
      }
    }
    // Checked last, so that it judges the text that will really be used, including one the
    // fallback has just put in place.
    if (managers::transcription::inference::has_language_drift(result.output.text, language)) {
      std::string name(processing::post_processing::language_code_to_name(language));
      LOG.debug("[drift] language drift on final transcription — forcing LLM correction to {}", name);
      out.drift_target = std::move(name);
    }
    return out;
  }

  void push_rescue_step(std::string detail) {
    profiler_->with([&](runtime::PipelineProfiler& p) { p.push_step("finalize_with_preview_rescue", std::move(detail)); });
  }

  // The user cancelled the operation: what it recorded is not wanted.
  bool cancelled_by_user() const {
    // Compares ids, so cancelling some other operation does not discard this one's recording.
    auto c = coordinator();
    return c && c->current_stage().last_cancelled_operation_id == job_.operation_id;
  }

  // A dictation that ends without its text inserted or stored (a failed
  // recognition, an ended operation, a step that threw) keeps its
  // recording as a history entry with what was recognised, so the user can
  // transcribe it again. Without text it is kept only when recordings are.
  void keep_unsettled_recording() {
    if (settled_ || recording_.empty() || !job_.history) return;
    // Set before any work, so the recording cannot be offered to the history twice.
    settled_ = true;
    if (cancelled_by_user()) return;
    // Unset when no route returned a result. That is treated like blank text, so such a recording
    // is kept only if the user keeps recordings.
    const std::string text = recognised_.value_or(std::string());
    if (brindlow::text::trim_white_space(text).empty() && !read_settings().save_audio_recordings) return;
    auto save = std::make_shared<managers::TranscriptionToSave>();
    // Can be moved instead of copied because the pipeline is on its way out and nothing reads the
    // recording after this.
    save->samples = std::move(recording_);
    save->transcription_text = text;
    save->model_name = job_.transcription->get_current_model_name();
    LOG.info("Keeping the recording of operation {} in the history so it can be transcribed again",
             job_.operation_id);
    spawn_history_save(job_.app, job_.history, std::move(save), true);
  }

  void empty_report(const std::vector<float>& samples, bool zero_chars) {
    // The loudness of the samples picks the code. Two seconds with a peak of 0.1 count as captured
    // audio and leave the recording unsettled; half a second, however loud, counts as no speech
    // and settles it, so it is dropped.
    EmptyTranscriptionReport empty = empty_transcription_error(samples);
    // Speech that recognition turned into nothing stays unsettled: with
    // recordings on it is kept as an entry without text to transcribe again.
    settled_ = empty.code != "AUDIO_CAPTURED_EMPTY_TRANSCRIPT";
    report(empty.code, empty.message, job_.transcription->get_current_model());
    mark_error_and_emit(empty.code, zero_chars);
    close_visibly(job_.app);
    // Completed, not failed: a dictation without words is an ordinary end. The error code still
    // goes out through report and the profile.
    if (auto c = coordinator()) c->complete_operation(job_.app, job_.operation_id, empty.detail);
  }

  bool auto_llm_should_trigger(std::string_view text) const {
    auto glossary = job_.app.try_state<runtime::SessionGlossaryState>();
    return glossary && glossary->auto_llm_should_trigger(text);
  }

  // Turns a recognition result into inserted text. The order matters: recovery first, then the
  // Partial and NoSpeech outcomes, then note, meeting and agent bindings, then blank text, and
  // only then post-processing and insertion. Each early return either settles the recording or
  // leaves it to the exit guard.
  void finish(FinalTranscription result) {
    if (!is_operation_active(job_.app, job_.operation_id)) return;
    if (job_.app_context) {
      if (auto store = job_.app.try_state<ActiveContextStore>()) store->set_last_transcription_context(*job_.app_context);
    }
    const float audio_seconds = static_cast<float>(recording_.size()) / SAMPLE_RATE;
    // May replace the text inside result, so the copy on the next line has to be made after it.
    Recovered recovered = final_recovery(result, audio_seconds);
    std::string text = result.output.text;
    auto c = coordinator();
    const auto model = job_.transcription->get_current_model();

    if (result.outcome == FinalOutcome::Partial) {
      // A partial result goes on to insertion only when its own text is blank and a preview can
      // stand in. With 1 of 4 chunks failed and "hello" recognised, nothing is pasted, since the
      // words would have a gap, and they go to the history instead.
      if (brindlow::text::trim_white_space(text).empty() && recovered.preview) {
        text = *recovered.preview;
        if (c) c->mark_partial_result();
        push_rescue_step(fmt::format("source=partial failed_chunks={} chars={}", result.failed_chunks, char_count(text)));
        emit_transcription_preview(job_.app, job_.operation_id, "processing", text);
        report("TRANSCRIPTION_PARTIAL_RECOVERED",
               fmt::format("Recovered from partial transcription using latest live preview (failed_chunks={})",
                           result.failed_chunks),
               model);
      } else {
        if (c) c->mark_partial_result();
        report("TRANSCRIPTION_PARTIAL",
               fmt::format("One or more chunks failed during transcription (failed_chunks={})", result.failed_chunks),
               model);
        mark_error_and_emit("TRANSCRIPTION_PARTIAL");
        close_visibly(job_.app);
        if (c) c->complete_operation(job_.app, job_.operation_id, "partial-result-skipped");
        // The partial text never reaches the focused application, but the
        // user's words are kept in the history.
        if (!brindlow::text::trim_white_space(text).empty()) save_history_now(result, text);
        // With blank text nothing has settled the recording yet, so the exit guard decides whether
        // the audio is kept.
        return;
      }
    } else if (result.outcome == FinalOutcome::NoSpeech) {
      if (!recovered.preview) {
        empty_report(recording_, false);
        return;
      }
      text = *recovered.preview;
      push_rescue_step(fmt::format("source=no_speech chars={}", char_count(text)));
      emit_transcription_preview(job_.app, job_.operation_id, "processing", text);
      report("NO_SPEECH_RECOVERED_FROM_PREVIEW", "Recovered a viable final transcript from the latest live preview",
             model);
    }

    // Comes before post-processing, so these bindings receive the text as recognised or rescued.
    // False means that the text continues on the usual way to insertion.
    if (route_segment(result, text)) {
      settled_ = true;
      return;
    }

    // Set when blank text was replaced by the live preview. The history then goes by the length of
    // the audio alone, and a failed save is not logged.
    bool duration_only = false;
    if (brindlow::text::trim_white_space(text).empty()) {
      if (!recovered.preview) {
        LOG.warn("Empty transcription result; skipping automatic paste");
        empty_report(recording_, true);
        return;
      }
      text = *recovered.preview;
      push_rescue_step(fmt::format("source=empty chars={}", char_count(text)));
      emit_transcription_preview(job_.app, job_.operation_id, "processing", text);
      duration_only = true;
    }
    const bool email_ctx = job_.settings.post_process_enabled && job_.app_context &&
                           job_.app_context->category == runtime::AppContextCategory::Email;
    // Depends on its own setting and not on post_process_enabled, unlike the email and language
    // drift reasons.
    const bool auto_llm = job_.settings.llm_auto_mode && auto_llm_should_trigger(text);
    // One reason is enough. The shortcut's own request counts even with post_process_enabled off,
    // while a language drift counts only with it on.
    const bool effective_post_process = job_.post_process ||
                                        (recovered.drift_target && job_.settings.post_process_enabled) || auto_llm ||
                                        email_ctx;
    LOG.info("[post-process] finalize {}: ctx={} title={} post_process_enabled={} shortcut_post_process={} "
             "llm_auto_mode={} auto_llm_triggered={} email_ctx_triggered={} effective_post_process={}",
             duration_only ? "preview-rescue" : "auto-paste",
             job_.app_context ? "Some(" + std::string(runtime::app_context_category_text(job_.app_context->category)) + ")"
                              : std::string("None"),
             job_.app_context ? std::string("Some([redacted])") : std::string("None"), job_.settings.post_process_enabled,
             job_.post_process, job_.settings.llm_auto_mode, auto_llm, email_ctx, effective_post_process);

    // The starting value is the plain text, so that is what gets inserted when no post-processing
    // step is registered.
    runtime::ProcessedTranscription processed{text, std::nullopt, std::nullopt};
    // Called even when effective_post_process is false; the flag travels in the input and the step
    // decides what to do with the text.
    if (auto step = job_.app.try_state<runtime::PostProcessingStep>()) {
      runtime::PostProcessingInput input;
      input.transcription = text;
      input.samples = recording_;
      input.post_process = effective_post_process;
      input.selected_action_key = job_.selected_action;
      input.operation_id = job_.operation_id;
      input.telemetry_session_id = result.session_id;
      input.profiler = profiler_;
      input.app_context = job_.app_context;
      input.language_drift_name = recovered.drift_target;
      shell::AppHandle app = job_.app;
      processed = step->process_transcription_text(app, input);
    }
    // Post-processing can wait a long time on a language model. If the user cancelled meanwhile,
    // nothing may be inserted; the recording is still unsettled, so the exit guard handles it.
    if (!is_operation_active(job_.app, job_.operation_id)) return;

    std::function<void()> history_job;
    // Recognised text is kept at any length, rescued text only above one second of audio: 12800
    // samples (0.8 s) make an entry in the first case and none in the second.
    const bool history_rule = duration_only ? audio_seconds > 1.0f
                                            : (!text.empty() || audio_seconds > 1.0f);
    if (history_rule && job_.history) {
      profiler_->with([&](runtime::PipelineProfiler& p) {
        p.push_step("history_enqueue_ready", fmt::format("chars={}, post_processed={}", char_count(text),
                                                         processed.post_processed_text.has_value()));
      });
      // Nothing is stored yet. The job holds its own copy of the recording and the texts, so it
      // does not depend on the pipeline when it runs, and it is handed over together with the
      // insertion below.
      history_job = make_history_job(result, text, processed, /*log_failure=*/!duration_only);
    }
    // Set before the dispatch, so the exit guard does not add a second history entry for text that
    // insertion has taken over.
    settled_ = true;
    platform::dispatch_text_insertion(job_.app, job_.operation_id, processed.final_text, profiler_,
                                      std::move(history_job));
  }

  managers::TranscriptionToSave history_record(const FinalTranscription& result, const std::string& text,
                                               const runtime::ProcessedTranscription* processed) const {
    managers::TranscriptionToSave save;
    save.samples = recording_;
    save.transcription_text = text;
    save.confidence_payload = result.output.confidence_payload;
    if (processed) {
      save.post_processed_text = processed->post_processed_text;
      save.post_process_prompt = processed->post_process_prompt;
      // The chosen action is recorded only if processing produced text; otherwise the entry would
      // name an action that had no effect.
      if (processed->post_processed_text) save.post_process_action_key = job_.selected_action;
    }
    save.model_name = result.engine_label ? result.engine_label : job_.transcription->get_current_model_name();
    return save;
  }

  std::function<void()> make_history_job(const FinalTranscription& result, const std::string& text,
                                         const runtime::ProcessedTranscription& processed, bool log_failure) {
    // Held by a shared pointer because std::function requires a copyable callable, and copying the
    // job must not copy the whole recording each time.
    auto save = std::make_shared<managers::TranscriptionToSave>(history_record(result, text, &processed));
    return [app = job_.app, history = job_.history, save, log_failure] {
      spawn_history_save(app, history, save, log_failure);
    };
  }

  // Static, with everything captured by value, because the save can run after the pipeline is
  // gone. The shared pointers keep the history manager and the record alive until it is done.
  static void spawn_history_save(const shell::AppHandle& app, std::shared_ptr<managers::HistoryManager> history,
                                 std::shared_ptr<const managers::TranscriptionToSave> save, bool log_failure) {
    auto task = [history = std::move(history), save = std::move(save), log_failure] {
      auto saved = history->save_transcription(*save);
      if (saved.is_err() && log_failure) LOG.error("Failed to save transcription to history: {}", saved.error());
    };
    if (auto runtime = app.try_state<AsyncRuntime>()) {
      runtime->spawn_blocking(std::move(task));
    } else {
      // An exception leaving a thread's function ends the process, so the task is wrapped. The
      // thread is detached because nobody waits for the save.
      std::thread([task] { run_catching_panic(task); }).detach();
    }
  }

  void save_history_now(const FinalTranscription& result, const std::string& text) {
    settled_ = true;
    if (!job_.history || recording_.empty()) return;
    runtime::ProcessedTranscription none{text, std::nullopt, std::nullopt};
    // The trailing call runs the job at once. It only queues the save, so the caller is not held
    // up by the history.
    make_history_job(result, text, none, true)();
  }

  // Note, meeting and agent dictations go to their feature when it exists.
  bool route_segment(const FinalTranscription& result, const std::string& text) {
    const std::string& binding = job_.binding_id;
    // Any other binding is an ordinary dictation. A binding from this list whose feature is not
    // registered also gives false below, so its text is inserted like any other.
    if (binding != "agent_key" && binding != "meeting_key" && binding != "note_key") return false;
    if (binding == "agent_key") {
      auto agent = job_.app.try_state<AgentQuestionSink>();
      if (!agent) return false;
      close_visibly(job_.app);
      // The operation is not completed here; its id goes to the agent with the text. If it is
      // still active and not pasting when run returns, FinishGuard fails it.
      agent->ask_agent(job_.app, job_.operation_id, text);
      return true;
    }
    auto sink = job_.app.try_state<DictationSegmentSink>();
    if (!sink) return false;
    close_visibly(job_.app);
    auto c = coordinator();
    const bool meeting = binding == "meeting_key";
    auto stored = meeting ? sink->handle_meeting_segment(job_.app, text) : sink->handle_note_segment(job_.app, text);
    // The same word serves both endings: a stored note ends with "note-segment", a refused one
    // with "note-segment-failed".
    const std::string detail = meeting ? "meeting-segment" : "note-segment";
    if (stored.is_ok()) {
      if (c) c->complete_operation(job_.app, job_.operation_id, detail);
      return true;
    }
    // The note or meeting did not take the words; the history keeps them.
    if (c) c->fail_operation(job_.app, job_.operation_id, detail + "-failed");
    save_history_now(result, text);
    return true;
  }

  StopJob job_;
  // Shared because post-processing and insertion receive it too, and insertion may still hold it
  // after run has returned. run creates it before anything else, since the helpers use it without
  // a null check.
  Profiler profiler_;
  // The stopped recording (16 kHz mono), the pipeline's until the text or
  // the history took it over.
  std::vector<float> recording_;
  std::optional<std::string> recognised_;  // what recognition made of it
  bool settled_ = false;                   // inserted, stored or deliberately dropped
};

}  // namespace

// False without a coordinator and also when no operation is active, because an empty optional
// never equals an id. Callers can therefore treat false as the signal to stop work.
bool is_operation_active(const shell::AppHandle& app, std::uint64_t operation_id) {
  auto coordinator = app.try_state<TranscriptionCoordinator>();
  return coordinator && coordinator->active_operation_id() == operation_id;
}

void emit_transcription_preview(const shell::AppHandle& app, std::uint64_t operation_id, std::string_view stage,
                                std::string_view text) {
  const std::string trimmed(brindlow::text::trim_white_space(text));
  // A blank result (a chunked session that heard nothing) must not wipe the
  // last preview: that preview is what the finishing stage rescues.
  if (auto coordinator = app.try_state<TranscriptionCoordinator>(); coordinator && !trimmed.empty()) {
    coordinator->set_live_preview(operation_id, trimmed);
  }
  // The event goes out even for blank text, with null in place of the string: "  hi " is sent as
  // "hi", three spaces as null. Listeners thus learn of the stage although the stored preview
  // stays as it was.
  shell::Json payload{{"operation_id", operation_id}, {"stage", std::string(stage)}, {"stable", true},
                      {"text", trimmed.empty() ? shell::Json(nullptr) : shell::Json(trimmed)}};
  runtime::emit_quietly(app, "transcription-preview", payload);
}

// Tells silence from speech that recognition lost, by length and signal level alone. An empty span
// has a duration of 0 and so counts as no speech.
EmptyTranscriptionReport empty_transcription_error(std::span<const float> samples) {
  const double duration = static_cast<double>(samples.size()) / 16000.0;
  // Sums in double: a long recording adds up very many small squares, which a float total would
  // begin to swallow.
  double sum = 0;
  double peak = 0;
  for (float s : samples) {
    sum += static_cast<double>(s) * s;
    peak = std::max(peak, static_cast<double>(std::fabs(s)));
  }
  // Keeps an empty recording from dividing by zero.
  const double rms = samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
  // The recording must last a second, and then either level is enough. Two seconds with one click
  // of 0.05 pass by the peak; a steady murmur with an rms of 0.004 passes although its peak stays
  // below 0.02; half a second of loud sound does not pass.
  if (duration >= 1.0 && (peak >= 0.02 || rms >= 0.003)) {
    return {"AUDIO_CAPTURED_EMPTY_TRANSCRIPT", "audio-captured-empty-transcription",
            fmt::format("Audio signal was captured ({:.1f}s, rms {:.4f}, peak {:.4f}), but transcription returned "
                        "empty output; paste skipped",
                        duration, rms, peak)};
  }
  return {"NO_SPEECH_DETECTED", "no-speech", "No speech detected in the captured audio; paste skipped"};
}

// Does only the quick part of a stop and returns while the pipeline still works. The checks come
// first, and the stage is changed before the job is built, so each later way out has to end the
// operation itself or hand it to a pipeline that does.
void stop_transcription_action(const shell::AppHandle& app, const std::string& binding_id, bool post_process) {
  // Only a recording can stop. A second stop once the first took the
  // recording (a press while transcribing) would find no samples and fail
  // the dictation whose text is on its way; one while the start is still
  // preparing the microphone would take away the shortcuts it registers.
  if (auto coordinator = app.try_state<TranscriptionCoordinator>()) {
    const CoordinatorState state = coordinator->current_stage();
    // A stop without an active operation passes this check on purpose or not, and is dropped
    // further down after the shortcuts have been released.
    if (state.active_operation_id && !is_capturing(state.stage)) {
      LOG.debug("Ignoring stop for '{}': operation {} is {}, not recording", binding_id, *state.active_operation_id,
                runtime::lifecycle_state_text(state.stage));
      return;
    }
  }
  if (auto shortcuts = app.try_state<RecordingShortcuts>()) {
    shortcuts->reset_cancel_confirmation();
    shortcuts->unregister_recording_shortcuts();
  }
  auto facilities = app.try_state<DictationFacilities>();
  // A clock supplied by the facilities is used for all timings of this stop, the pipeline's
  // included; otherwise the real one.
  const std::shared_ptr<Clock> clock = facilities && facilities->clock ? facilities->clock : Clock::real();
  const auto started = clock->now();
  LOG.info("stop_transcription_action called binding={}", binding_id);
  auto coordinator = app.try_state<TranscriptionCoordinator>();
  if (!coordinator) {
    LOG.error("TranscriptionCoordinator not initialized");
    return;
  }
  const auto operation_id = coordinator->active_operation_id();
  if (!operation_id) {
    LOG.debug("Ignoring stop for '{}' without active operation", binding_id);
    return;
  }
  const auto active_binding = coordinator->active_binding_id();
  // No active binding also counts as a mismatch. The operation is left as it is, so another
  // shortcut's stop cannot end it.
  if (active_binding != binding_id) {
    LOG.warn("stop_transcription_action: binding_id mismatch — received='{}' active={}; stop signal dropped (diagnostic)",
             binding_id, debug_option(active_binding));
    return;
  }
  coordinator->transition_active(app, *operation_id, State::Stopping, "recording-stopping");

  StopJob job;
  job.app = app;
  job.binding_id = binding_id;
  job.operation_id = *operation_id;
  job.post_process = post_process;
  // Shared pointers, so the services stay alive for the background task even if the application
  // lets go of them first.
  job.recorder = app.try_state<managers::audio::AudioRecordingManager>();
  job.transcription = app.try_state<managers::TranscriptionManager>();
  job.history = app.try_state<managers::HistoryManager>();
  job.clock = clock;
  // Both are needed for any dictation; a missing history is accepted and checked where it is used.
  // The operation is already in Stopping and no pipeline exists yet to end it, so it has to be
  // failed here.
  if (!job.recorder || !job.transcription) {
    LOG.error("Dictation stop without {}", !job.recorder ? "AudioRecordingManager" : "TranscriptionManager");
    coordinator->fail_operation(app, *operation_id, "pipeline-aborted");
    return;
  }
  // Lifted before the pipeline starts, so the output is no longer muted when the stop sound is
  // played.
  if (auto mute = app.try_state<platform::OutputMute>()) {
    mute->remove_mute();
    LOG.debug("Mute removed");
  }
  job.settings = facilities && facilities->read_settings ? facilities->read_settings() : settings::AppSettings{};
  if (job.settings.app_context_enabled) {
    // Taken now because FinishGuard clears the store for this binding when the pipeline ends.
    if (auto store = app.try_state<ActiveContextStore>()) job.app_context = store->active_context(binding_id);
  }
  // Read again at this point to pick up an action chosen while recording. The id check keeps out
  // the choice of an operation that has started since.
  CoordinatorState state = coordinator->current_stage();
  if (state.active_operation_id == operation_id) job.selected_action = state.selected_action_key;
  // Takes the running chunk session over, so the pipeline becomes the one to finalise it. Without
  // a session the pointer stays null and the single-shot route is used.
  if (auto sessions = app.try_state<ChunkedSessions>()) job.chunking = sessions->take_session();

  // The job holds a unique_ptr, so a Pipeline cannot be copied. Sharing it gives a task that can
  // be, as the thread below requires, and keeps the pipeline alive until run has returned.
  auto pipeline = std::make_shared<Pipeline>(std::move(job));
  auto task = [pipeline] { pipeline->run(); };
  // The pipeline waits on the model, the cloud and the language model; on
  // the short-task pool two such waits would hold back every command and
  // the cancel shortcut queued behind them.
  if (auto runtime = app.try_state<AsyncRuntime>()) {
    runtime->spawn_blocking(std::move(task));
  } else {
    std::thread([task] { run_catching_panic(task); }).detach();
  }
  // Measures the hand-over only; the transcription itself is timed by the pipeline's profiler.
  LOG.debug("TranscribeAction::stop completed in {}", debug_duration(clock->now() - started));
}

}  // namespace brindlow::actions
