// Recognition of a stopped dictation: the chunked session's assembly (with
// the English full-audio recovery), the cloud service with the local engine
// as its fallback, or one local request with a temporary fallback model and
// the French chunked route.
#include <thread>

#include "dictation/dictation_pipeline.h"
#include <cmath>
#include <thread>

#include "dictation/dictation_preview.h"
#include "dictation/dictation_start.h"
#include "dictation/transcription_coordinator.h"
#include "speech/brindlow_cloud.h"
#include "common/debug_text.h"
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

namespace brindlow::dictation::stop_pipeline {

namespace {

const logging::Logger LOG("brindlow_app_lib::actions::transcribe");

constexpr std::size_t FULL_AUDIO_PADDING_SAMPLES = 4000;  // 250 ms
constexpr std::string_view NO_MODEL_INSTALLED_MESSAGE = "No speech model is installed: see Get started";
// Starts with a full stop because it is appended to NO_MODEL_INSTALLED_MESSAGE, which has none;
// the two read as one text only in that order.
constexpr std::string_view KEPT_FOR_LATER_MESSAGE =
    ". The recording is kept in History: transcribe it again there once a model is installed.";

// Starts with a space because it is appended straight after the engine's error text.
constexpr std::string_view FAILED_KEPT_MESSAGE = " The recording is kept in History: transcribe it again there.";

std::string seconds_text(float seconds) { return fmt::format("{:.2f}", seconds); }

}  // namespace

// french_route hands this to the recovery's text checks as a callback, so its joins follow the
// same boundary rule as the chunked session. `max_words` is passed through unchanged.
std::string Pipeline::deduplicate(std::string_view assembled, std::string_view next, std::size_t max_words) const {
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
void Pipeline::english_full_audio_recovery(ChunkAssemblySummary& assembly, const std::vector<float>& samples,
                                           std::uint64_t session_id) {
  const std::string language = read_settings().selected_language;
  if (!text::parakeet_text::recovery::should_attempt_english_full_audio_recovery(language, assembly.text, samples.size(),
                                                                     assembly.tail)) {
    return;
  }
  const auto t = job_.clock->now();
  // A quarter second of silence lets the decoder finish the last word.
  std::vector<float> padded;
  // Reserves the final size first, so the resize below fills in the silence without a second
  // allocation. `samples` itself stays unpadded: 160000 samples become 164000 in the copy only.
  padded.reserve(samples.size() + FULL_AUDIO_PADDING_SAMPLES);
  padded.assign(samples.begin(), samples.end());
  padded.resize(samples.size() + FULL_AUDIO_PADDING_SAMPLES, 0.0f);
  auto full = job_.transcription->transcribe_detailed_request(std::move(padded), job_.app_context);
  // A failed request leaves `assembly` as it was, so the chunked text is still delivered. Only the
  // profile step tells the outcomes apart: failed, rejected or promoted.
  if (full.is_err()) {
    LOG.warn("Parakeet full-audio recovery failed: {}", full.error());
    push_step_since("parakeet_full_audio_recovery", t, std::string("failed"));
    return;
  }
  // Gets the unpadded length, so the added silence does not count as recorded audio. An empty
  // answer means the assembled text stays.
  auto promoted = text::parakeet_text::recovery::full_audio_recovery_candidate(assembly.text, full->text, samples.size());
  if (!promoted) {
    push_step_since("parakeet_full_audio_recovery", t, std::string("rejected"));
    return;
  }
  LOG.info("Promoting Parakeet full-audio recovery after empty chunk: {} -> {} words", word_count(assembly.text),
           word_count(*promoted));
  // Dereferenced without a check: chunked_route calls this only when the assembly has counters.
  // Both figures must be updated here, because the diagnostics record is closed with them
  // afterwards.
  assembly.counters->finalization_recoveries += 1;
  assembly.assembled_word_count = word_count(*promoted);
  // The telemetry needs the old and the new text side by side, so it has to run before the move
  // below replaces the one and empties the other.
  if (auto telemetry = job_.app.try_state<observability::TranscriptionTelemetry>()) {
    telemetry->log_text_transform(session_id, "full_audio_recovery", assembly.text, *promoted);
    telemetry->log_session_text_stage(session_id, "after_full_audio_recovery", *promoted);
  }
  assembly.text = std::move(*promoted);
  push_step_since("parakeet_full_audio_recovery", t, std::string("promoted"));
}

// Finalizes the session, lets the English recovery improve the text, closes the diagnostics and
// publishes the preview, in that order. No result means that the operation stopped being active
// meanwhile; no error is reported for that here.
std::optional<FinalTranscription> Pipeline::chunked_route(const std::vector<float>& samples) {
  const auto t_transcribe = job_.clock->now();
  // Read before the next line moves the session out of `job_.chunking`, which is empty from then
  // on.
  const std::uint64_t session_id = job_.chunking->session_id();
  std::shared_ptr<ChunkedSessionHandle> handle(std::move(job_.chunking));
  ChunkAssemblySummary assembly;
  // The pipeline already runs where blocking is allowed; a second task
  // awaited from here could queue behind the very pipelines that wait on
  // it. A failed assembly counts as an empty one.
  auto copy = samples;
  // finalize consumes its vector, while the recovery and the diagnostics still need `samples`,
  // hence the copy. After a panic the summary is reset whole: without counters the recovery and
  // the diagnostics are skipped, and with zero chunks the outcome becomes NoSpeech.
  if (!run_catching_panic([&] { assembly = handle->finalize(std::move(copy)); })) assembly = ChunkAssemblySummary{};
  // Counters exist only for a Parakeet session. The activity check spares a cancelled dictation a
  // second recognition of the whole recording.
  if (assembly.counters && is_operation_active(job_.app, job_.operation_id)) {
    english_full_audio_recovery(assembly, samples, session_id);
  }
  push_step_since("chunk_finalize_and_assemble", t_transcribe,
                  fmt::format("chunks={} failed_chunks={}", assembly.total_chunks, assembly.failed_chunks));
  // Comes before the activity check below, so the record is closed for an operation that has ended
  // too. It also has to follow the recovery, which changes the counters and the word count passed
  // here.
  if (assembly.counters) {
    // Closes the diagnostics record the start of the session opened.
    auto diagnostics = job_.app.try_state<diagnostics::ParakeetDiagnosticsState>();
    auto record = diagnostics ? diagnostics->finish_session(session_id, *assembly.counters, samples.size(),
                                                            assembly.assembled_word_count)
                              : std::nullopt;
    auto telemetry = job_.app.try_state<observability::TranscriptionTelemetry>();
    if (record && telemetry) telemetry->log_session_quality_summary(session_id, *record);
  }
  // Asked again because finalizing and recovering block, and the operation may have ended in that
  // time. From here on the text becomes visible through the preview.
  if (!is_operation_active(job_.app, job_.operation_id)) return std::nullopt;
  LOG.debug("Chunked assembly done: {} chunks, chars={}, words={}", assembly.total_chunks, char_count(assembly.text),
            word_count(assembly.text));
  emit_transcription_preview(job_.app, job_.operation_id, "processing", assembly.text);
  FinalTranscription result;
  result.output.text = std::move(assembly.text);
  result.session_id = session_id;
  result.chunk_count = assembly.total_chunks;
  result.failed_chunks = assembly.failed_chunks;
  // Failures are tested first: 5 chunks with 1 failed give Partial, even if the text is blank. 0
  // chunks with 0 failed give NoSpeech, and 5 with 0 failed give Normal.
  result.outcome = assembly.failed_chunks > 0 ? FinalOutcome::Partial
                   : assembly.total_chunks == 0 ? FinalOutcome::NoSpeech
                                                : FinalOutcome::Normal;
  return result;
}

// Recognises the recording in one request when no chunked session did the work. It settles which
// model and engine apply, tries the cloud if that is the choice, and otherwise or after a failure
// hands over to local_route. An empty return means that the operation has already been failed and
// reported, so the caller must not report it again.
std::optional<FinalTranscription> Pipeline::single_shot_route(const std::vector<float>& samples) {
  // The cast makes this a floating-point division, so part seconds survive: 40000 samples at 16
  // kHz are 2.5 s.
  const float audio_seconds = static_cast<float>(samples.size()) / SAMPLE_RATE;
  settings::AppSettings current = read_settings();
  // A model installed while this dictation recorded serves it too; its
  // start had nothing to load, so it loads here.
  const bool none_chosen = brindlow::unicode::trim_white_space(current.selected_model).empty();
  // May fill in `current.selected_model`, which is why blankness is tested on both sides of the
  // call. Blank before and set after means that the model was adopted just now.
  adopt_the_only_installed_model(job_.app, current);
  const bool no_model = brindlow::unicode::trim_white_space(current.selected_model).empty();
  // Loads only for a model adopted just now, in local mode, with nothing loaded or loading. A
  // failed load is only logged: local_route still runs and reports the failure if its request
  // cannot be served.
  if (none_chosen && !no_model && current.transcription_engine_mode == settings::TranscriptionEngineMode::Local &&
      !job_.transcription->get_current_model() && !job_.transcription->is_loading()) {
    const auto t = job_.clock->now();
    if (auto loaded = job_.transcription->load_model(current.selected_model); loaded.is_err()) {
      LOG.warn("Failed to load the only installed model '{}': {}", current.selected_model, loaded.error());
    } else {
      push_step_since("load_only_installed_model", t, current.selected_model);
    }
  }
  // Without a model the cloud is the only way, but not for someone who
  // chose this computer, nor towards a host that can never answer.
  if (no_model && (current.transcription_engine_mode == settings::TranscriptionEngineMode::Local ||
                   !cloud_host_can_answer(current))) {
    no_model_installed();
    return std::nullopt;
  }
  // With no model at this point the mode is not Local, since that case returned above, so the
  // cloud is the one way left.
  const bool cloud = current.transcription_engine_mode == settings::TranscriptionEngineMode::GroqCloud || no_model;
  // Taken before an override can switch models: this is the one that local_route puts back
  // afterwards.
  const std::optional<std::string> current_model = job_.transcription->get_current_model();
  auto t_transcribe = job_.clock->now();

  if (cloud) {
    auto facilities = job_.app.try_state<DictationFacilities>();
    // Without registered facilities an empty reader is passed, which stands for nobody being
    // signed in.
    auto text = speech::cloud::transcribe_with_brindlow_cloud(
        samples, current, facilities ? facilities->read_cloud_token : speech::cloud::TokenReader{});
    if (text.is_ok()) {
      push_step_since("transcribe_brindlow_cloud", t_transcribe,
                      fmt::format("chars={} duration_s={}", char_count(*text), seconds_text(audio_seconds)));
      FinalTranscription result;
      result.output.text = std::move(text).value();
      result.engine_label = std::string(speech::cloud::ENGINE_LABEL);
      result.session_id = job_.operation_id;
      emit_transcription_preview(job_.app, job_.operation_id, "processing", result.output.text);
      return result;
    }
    // Asked before the step is pushed because the step's detail names the answer. The call can
    // itself load a model and block while it does.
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
    // Restarts the timing so that the local step does not include the time spent on the cloud
    // request.
    t_transcribe = job_.clock->now();
    // No override inputs: after a cloud failure the engine that local_fallback_ready found or
    // loaded is used as it is, and there is nothing to restore.
    return local_route(samples, current, audio_seconds, t_transcribe, std::nullopt);
  }
  return local_route(samples, current, audio_seconds, t_transcribe,
                     OverrideInputs{current_model});
}

// Decides from the configured address: one that does not parse, or whose host is a placeholder,
// counts as unable to answer.
bool Pipeline::cloud_host_can_answer(const settings::AppSettings& current) {
  auto url = http::parse_url(speech::cloud::brindlow_cloud_audio_transcriptions_url(current.post_process_providers));
  return url.is_ok() && !settings::is_placeholder_host(url->host);
}

// The recording stays the pipeline's, which keeps it in the history with
// its audio (recordings on or off) so that it can be transcribed again once
// a model is there.
void Pipeline::no_model_installed() {
  // Set before the message is built, because the promise that the recording is kept may be made
  // only when it holds: there is a history, there is audio, and the user did not cancel.
  keep_for_later_ = job_.history && !recording_.empty() && !cancelled_by_user();
  std::string message(NO_MODEL_INSTALLED_MESSAGE);
  if (keep_for_later_) message += KEPT_FOR_LATER_MESSAGE;
  LOG.warn("{}", message);
  observability::emit_runtime_error_with_context(job_.app, "MODEL_NOT_INSTALLED", observability::RuntimeErrorStage::Model, message,
                                           job_.operation_id, device(), std::nullopt);
  mark_error_and_emit("MODEL_NOT_INSTALLED");
  close_visibly(job_.app);
  if (auto c = coordinator()) c->fail_operation(job_.app, job_.operation_id, "model-not-installed");
}

// Whether a local engine can take over a failed cloud request: one is
// loaded or loading, or the selected model is on disk and loads now (in
// cloud mode nothing else would load it, and the recording is here).
bool Pipeline::local_fallback_ready(const settings::AppSettings& current) {
  if (job_.transcription->get_current_model().has_value() || job_.transcription->is_loading()) return true;
  // Trimmed, so a selection of blanks alone counts as no model.
  const std::string id(brindlow::unicode::trim_white_space(current.selected_model));
  auto models = job_.app.try_state<speech::ModelManager>();
  if (id.empty() || !models) return false;
  const auto info = models->get_model_info(id);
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

// Loads a model that handles the selected language when the user's does
// not; answers the model to restore afterwards.
std::optional<std::string> Pipeline::apply_model_override(const OverrideInputs& in, const settings::AppSettings& current) {
  auto models = job_.app.try_state<speech::ModelManager>();
  if (!models) return std::nullopt;
  // Only the local route comes here, so the engine is never the cloud one.
  const speech::RuntimeModelInputs inputs{false, current.selected_model, in.current_model,
                                            {current.selected_language, current.translate_to_english}};
  const speech::RuntimeModelPlan plan = speech::plan_runtime_model(inputs, *models);
  if (plan.warning) LOG.warn("{}", *plan.warning);
  if (!plan.switch_to) return std::nullopt;
  const speech::ModelOverride& chosen = *plan.switch_to;
  const auto t = job_.clock->now();
  LOG.info("{}", speech::switch_log_line(chosen));
  auto loaded = job_.transcription->load_model(chosen.model.id);
  if (loaded.is_err()) {
    LOG.warn("{}", speech::fallback_load_failed_line(chosen.model.id, loaded.error()));
    return std::nullopt;
  }
  // The profile names the replacement only once it has loaded; after a failed load it keeps the
  // model it had.
  profiler_->with([&](observability::PipelineProfiler& p) {
    p.set_model(chosen.model.id, chosen.model.name);
    p.push_step_since("model_switch_runtime_override", t, chosen.reason);
  });
  return in.current_model;
}

// Undoes apply_model_override. A failure is only logged, because the text is already recognised
// and must still be delivered.
void Pipeline::restore_model(const std::optional<std::string>& previous) {
  if (!previous) return;
  const auto t = job_.clock->now();
  auto restored = job_.transcription->load_model(*previous);
  if (restored.is_err()) {
    LOG.warn("{}", speech::restore_failed_line(restored.error()));
    return;
  }
  profiler_->with([&](observability::PipelineProfiler& p) {
    p.push_step_since("restore_original_model", t, *previous);
    p.set_model(*previous, job_.transcription->get_current_model_name());
  });
}

// Runs override, recognition and restore in that order. The French route goes first where it
// applies; if it gives no output, the single request below takes the same samples. Both ways meet
// at the restore, while the error path puts the model back itself.
std::optional<FinalTranscription> Pipeline::local_route(const std::vector<float>& samples, const settings::AppSettings& current,
                                                        float audio_seconds, Clock::SteadyTime t_transcribe,
                                                        std::optional<OverrideInputs> override_inputs) {
  std::optional<std::string> previous_model;
  if (override_inputs) {
    previous_model = apply_model_override(*override_inputs, current);
    // The switch has its own profile step, so the recognition is timed from here.
    t_transcribe = job_.clock->now();
  }
  speech::TranscriptionOutput output;
  bool have_output = false;
  const std::string& language = current.selected_language;
  if (text::parakeet_text::recovery::should_use_french_vadaware_fallback(language, audio_seconds)) {
    have_output = french_route(samples, language, audio_seconds, t_transcribe, output);
  }
  if (!have_output) {
    auto primary = job_.transcription->transcribe_detailed_request(samples, job_.app_context);
    if (primary.is_err()) {
      // Nothing recognised it (a model that failed to load at the press
      // above all): its audio stays in the history, whether recordings are
      // kept or not, to be transcribed again there.
      keep_for_later_ = job_.history && !recording_.empty() && !cancelled_by_user();
      std::string message = "Transcription error: " + primary.error();
      if (keep_for_later_) message += std::string(FAILED_KEPT_MESSAGE);
      LOG.error("{}", message);
      report("TRANSCRIPTION_FAILED", message, job_.transcription->get_current_model());
      profiler_->with([&](observability::PipelineProfiler& p) {
        p.mark_error("TRANSCRIPTION_FAILED");
        p.push_step_since("transcribe_primary", t_transcribe, std::string("error"));
        p.emit(job_.app);
      });
      close_visibly(job_.app);
      if (auto c = coordinator()) c->fail_operation(job_.app, job_.operation_id, "transcription-failed");
      // Loads directly instead of through restore_model, whose steps would come after the profile
      // was emitted above. The result is dropped, as the operation has already failed.
      if (previous_model) (void)job_.transcription->load_model(*previous_model);
      return std::nullopt;
    }
    output = std::move(primary).value();
    // The engine's own stage timings go in ahead of the total, and must be read before `output` is
    // moved into the result.
    profiler_->with([&](observability::PipelineProfiler& p) {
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
  result.session_id = job_.operation_id;
  return result;
}

// Cuts the recording at pauses, transcribes the pieces and, if the route asks for it, tries the
// whole recording once more. False leaves `output` untouched and pushes no step, so local_route
// can run its ordinary request.
bool Pipeline::french_route(const std::vector<float>& samples, const std::string& language, float audio_seconds,
                            Clock::SteadyTime t_transcribe, speech::TranscriptionOutput& output) {
  const auto profile = text::parakeet_text::recovery::french_fallback_profile(audio_seconds);
  speech::ManagerRecoveryTranscriber transcriber(job_.transcription, job_.app_context);
  speech::ManagerRecoveryTextChecks checks(
      [this](std::string_view a, std::string_view b, std::size_t m) { return deduplicate(a, b, m); });
  auto routed = text::parakeet_text::recovery::transcribe_french_vadaware_fallback(transcriber, checks, samples, language,
                                                                       profile.chunk_samples, profile.min_pause_samples);
  if (routed.is_err()) {
    LOG.warn("French VAD-aware route {} failed, falling back to first pass: {}", profile.label, routed.error());
    return false;
  }
  std::string text = routed->text;
  std::size_t chunks = routed->chunk_count;
  // The retry can only replace the text, not fail the route: on an error or a rejection the joined
  // pieces stand.
  if (routed->needs_full_retry) {
    const auto t_retry = job_.clock->now();
    auto dithered = text::parakeet_text::recovery::maybe_apply_french_micro_dither(samples, language, samples.size());
    auto retry = job_.transcription->transcribe_detailed_request(std::move(dithered), job_.app_context);
    if (retry.is_err()) {
      LOG.warn("French VAD-aware full retry failed: {}", retry.error());
      push_step_since("french_vadaware_full_retry", t_retry, std::string("failed"));
    } else if (text::parakeet_text::recovery::should_accept_french_full_retry(checks, text, retry->text, language, audio_seconds)) {
      LOG.debug("French VAD-aware full retry promoted ({} -> {} chars)", char_count(text), char_count(retry->text));
      text = retry->text;
      // The retry counts as one more chunk in the step's detail: 3 pieces and a promoted retry are
      // logged as chunks=4.
      ++chunks;
      push_step_since("french_vadaware_full_retry", t_retry, std::string("promoted"));
    } else {
      push_step_since("french_vadaware_full_retry", t_retry, std::string("rejected"));
    }
  }
  // Uses the step name of local_route's own request. Only one of the two is pushed, since success
  // here skips that request.
  push_step_since("transcribe_primary", t_transcribe,
                  fmt::format("{} chars={} chunks={} duration_s={}", profile.label, char_count(text), chunks,
                              seconds_text(audio_seconds)));
  LOG.debug("French VAD-aware route {} in {}", profile.label, debug_duration(job_.clock->now() - t_transcribe));
  output = speech::TranscriptionOutput{};
  output.text = std::move(text);
  return true;
}

}  // namespace brindlow::dictation::stop_pipeline
