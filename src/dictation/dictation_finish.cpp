// The finishing stage of a stopped dictation: the rescue of an empty or
// partial result from the live preview, the routing of note, meeting and
// agent dictations, post-processing, and the hand-off to insertion with the
// history job; and the keeping of a recording nothing else took.
#include <thread>

#include "dictation/dictation_pipeline.h"
#include "dictation/dictation_stop.h"
#include <cmath>
#include <thread>

#include "dictation/dictation_preview.h"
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

}  // namespace

// Rewrites `result.output.text` in place when the fallback wins, but only offers the preview and
// the drift language through the return value; `finish` decides whether to use them. The drift
// check comes last so that it judges the text the fallback may just have promoted.
Pipeline::Recovered Pipeline::final_recovery(FinalTranscription& result, float audio_seconds) {
  Recovered out;
  if (auto c = coordinator()) {
    auto preview = c->latest_live_preview(job_.operation_id);
    if (preview && text::parakeet_text::recovery::is_viable_preview_rescue_candidate(*preview)) out.preview = std::move(preview);
  }
  const std::string& language = job_.settings.selected_language;
  // The assessment is optional, and this first test guards the `->score` reads here and below. A
  // result without one skips the fallback and goes straight to the drift check.
  if (result.output.first_pass_assessment &&
      text::parakeet_text::recovery::should_attempt_parakeet_assessment_fallback(language,
                                                                     result.output.first_pass_assessment->score)) {
    const auto t = job_.clock->now();
    speech::ManagerRecoveryTranscriber transcriber(job_.transcription, job_.app_context);
    // The checks borrow the pipeline's `deduplicate` through a lambda that captures `this`; they
    // are local to this block and must not outlive the pipeline.
    speech::ManagerRecoveryTextChecks checks(
        [this](std::string_view a, std::string_view b, std::size_t m) { return deduplicate(a, b, m); });
    auto fallback = text::parakeet_text::recovery::transcribe_french_chunk14_vadaware_fallback(transcriber, checks, recording_);
    if (fallback.is_err()) {
      LOG.warn("Parakeet assessment chunk14 fallback failed: {}", fallback.error());
      push_step_since("parakeet_assessment_chunk14_fallback", t, std::string("failed"));
    } else {
      const float old_score = result.output.first_pass_assessment->score;
      const float new_score = speech::assess_parakeet_first_pass(fallback->text, language, {}, audio_seconds).score;
      const std::string scores = fmt::format("chunks={} score={:.2f}->{:.2f}", fallback->chunk_count, old_score, new_score);
      // The decision weighs both texts as well as both scores, so a better score need not be
      // enough. The profile keeps the outcome either way, for example "promoted chunks=3
      // score=0.42->0.71"; on a rejection the first text stays untouched.
      if (text::parakeet_text::recovery::should_accept_parakeet_assessment_fallback(result.output.text, fallback->text, old_score,
                                                                        new_score)) {
        // Logged before the assignment below, because the entry needs the old text beside the one
        // replacing it.
        if (auto telemetry = job_.app.try_state<observability::TranscriptionTelemetry>()) {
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
  if (speech::inference::has_language_drift(result.output.text, language)) {
    std::string name(text::post_processing::language_code_to_name(language));
    LOG.debug("[drift] language drift on final transcription — forcing LLM correction to {}", name);
    out.drift_target = std::move(name);
  }
  return out;
}

void Pipeline::push_rescue_step(std::string detail) {
  profiler_->with([&](observability::PipelineProfiler& p) { p.push_step("finalize_with_preview_rescue", std::move(detail)); });
}

// The user cancelled the operation: what it recorded is not wanted.
bool Pipeline::cancelled_by_user() const {
  // Without a coordinator nothing counts as cancelled, so the recording can still be kept.
  auto c = coordinator();
  return c && c->current_stage().last_cancelled_operation_id == job_.operation_id;
}

// A dictation that ends without its text inserted or stored (a failed
// recognition, an ended operation, a step that threw) keeps its
// recording as a history entry with what was recognised, so the user can
// transcribe it again. Without text it is kept only when recordings are,
// or when no model could transcribe it (its audio then always stays).
void Pipeline::keep_unsettled_recording() {
  // `settled_` is raised before the cancel test on purpose: a cancelled recording is then dropped
  // for good, and a second call returns here whatever the first one decided.
  if (settled_ || recording_.empty() || !job_.history) return;
  settled_ = true;
  if (cancelled_by_user()) return;
  const std::string text = recognised_.value_or(std::string());
  if (!keep_for_later_ && brindlow::unicode::trim_white_space(text).empty() && !read_settings().save_audio_recordings)
    return;
  auto save = std::make_shared<stores::TranscriptionToSave>();
  // Moves the samples out where `history_record` copies them, so `recording_` must not be relied
  // on afterwards. The entry is filled directly because there is no finished result to take a
  // confidence payload, an engine label or a rewrite from.
  save->samples = std::move(recording_);
  save->transcription_text = text;
  save->keep_audio = keep_for_later_;
  save->model_name = job_.transcription->get_current_model_name();
  LOG.info("Keeping the recording of operation {} in the history so it can be transcribed again",
           job_.operation_id);
  spawn_history_save(job_.app, job_.history, std::move(save), true, job_.order_hold);
}

void Pipeline::empty_report(const std::vector<float>& samples, bool zero_chars) {
  EmptyTranscriptionReport empty = empty_transcription_error(samples);
  // Speech that recognition turned into nothing stays unsettled: with
  // recordings on it is kept as an entry without text to transcribe again.
  settled_ = empty.code != "AUDIO_CAPTURED_EMPTY_TRANSCRIPT";
  report(empty.code, empty.message, job_.transcription->get_current_model());
  mark_error_and_emit(empty.code, zero_chars);
  close_visibly(job_.app);
  if (auto c = coordinator()) c->complete_operation(job_.app, job_.operation_id, empty.detail);
}

// Without a registered glossary state the automatic rewrite does not trigger.
bool Pipeline::auto_llm_should_trigger(std::string_view text) const {
  auto glossary = job_.app.try_state<text::vocabulary::SessionGlossaryState>();
  return glossary && glossary->auto_llm_should_trigger(text);
}

// Takes the recognised result through rescue, routing, post-processing and the history job to
// insertion. A return that leaves `settled_` false leaves the recording to
// `keep_unsettled_recording`, so a new early exit must set the flag whenever the words were stored
// or dropped deliberately.
void Pipeline::finish(FinalTranscription result) {
  if (!is_operation_active(job_.app, job_.operation_id)) return;
  if (job_.app_context) {
    if (auto store = job_.app.try_state<ActiveContextStore>()) store->set_last_transcription_context(*job_.app_context);
  }
  // Sample count over sample rate: 24000 samples / 16000 = 1.5 seconds. The history rule further
  // down uses this length.
  const float audio_seconds = static_cast<float>(recording_.size()) / SAMPLE_RATE;
  // Must come before `text` is copied from the result, since the fallback inside may replace
  // `result.output.text`.
  Recovered recovered = final_recovery(result, audio_seconds);
  std::string text = result.output.text;
  auto c = coordinator();
  const auto model = job_.transcription->get_current_model();

  // A partial result goes on only when its own text is blank and a viable preview exists. If some
  // text was recognised, say two chunks of three, it is not pasted even with a preview at hand:
  // the operation closes with an error and the text goes to the history.
  if (result.outcome == FinalOutcome::Partial) {
    if (brindlow::unicode::trim_white_space(text).empty() && recovered.preview) {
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
      if (!brindlow::unicode::trim_white_space(text).empty()) save_history_now(result, text);
      return;
    }
  } else if (result.outcome == FinalOutcome::NoSpeech) {
    // With no speech found, the preview is the only source of text and replaces whatever the
    // result holds. Without it the report closes the operation and nothing is routed, rewritten or
    // pasted.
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

  // Routing follows the partial and no-speech rescues, so a note or meeting can receive rescued
  // words, and precedes post-processing, so it receives them without a rewrite. When the feature
  // is not registered this returns false and the dictation continues as an ordinary one.
  if (route_segment(result, text)) {
    settled_ = true;
    return;
  }

  // Set when the text came from the preview because recognition returned only blanks. It makes the
  // history depend on the recording's length alone and silences the log on a failed save.
  bool duration_only = false;
  if (brindlow::unicode::trim_white_space(text).empty()) {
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
                         job_.app_context->category == context::AppContextCategory::Email;
  const bool auto_llm = job_.settings.llm_auto_mode && auto_llm_should_trigger(text);
  // Any one of four reasons is enough. A detected drift counts only with post-processing enabled
  // in the settings, and so does the email context, while the press's own request and the
  // automatic mode are not tied to that setting here. With the setting off and a drift to French,
  // for example, the drift alone asks for no rewrite.
  const bool effective_post_process = job_.post_process ||
                                      (recovered.drift_target && job_.settings.post_process_enabled) || auto_llm ||
                                      email_ctx;
  LOG.info("[post-process] finalize {}: ctx={} title={} post_process_enabled={} shortcut_post_process={} "
           "llm_auto_mode={} auto_llm_triggered={} email_ctx_triggered={} effective_post_process={}",
           duration_only ? "preview-rescue" : "auto-paste",
           job_.app_context ? "Some(" + std::string(context::app_context_category_text(job_.app_context->category)) + ")"
                            : std::string("None"),
           job_.app_context ? std::string("Some([redacted])") : std::string("None"), job_.settings.post_process_enabled,
           job_.post_process, job_.settings.llm_auto_mode, auto_llm, email_ctx, effective_post_process);

  // Starts as the plain text without a rewrite, so everything below works unchanged when no
  // post-processing step is registered.
  text::ProcessedTranscription processed{text, std::nullopt, std::nullopt};
  if (auto step = job_.app.try_state<text::PostProcessingStep>()) {
    text::PostProcessingInput input;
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
  // Asked again because the operation may have ended while the text was being processed; pasting
  // now would insert words for a dictation that is already over. `settled_` is still false at this
  // point.
  if (!is_operation_active(job_.app, job_.operation_id)) return;
  // A rewrite asked for by the press (a signal, --toggle-post-process, the
  // rewriting shortcut) that did not happen is said on the page, not only in
  // the log: the text goes in as spoken.
  if (job_.post_process && !processed.post_process_prompt) {
    LOG.info("[post-process] the rewrite asked for did not run; the text goes in as spoken");
    observability::emit_quietly(job_.app, "post-process-skipped",
                                shell::Json{{"reason", job_.settings.post_process_enabled ? "unavailable" : "off"}});
  }

  std::function<void()> history_job;
  // The comparison is strict, so exactly 16000 samples do not count as longer than a second. A 0.8
  // second dictation with recognised text gets an entry, but a 0.8 second one rescued from the
  // preview does not.
  const bool history_rule = duration_only ? audio_seconds > 1.0f
                                          : (!text.empty() || audio_seconds > 1.0f);
  if (history_rule && job_.history) {
    profiler_->with([&](observability::PipelineProfiler& p) {
      p.push_step("history_enqueue_ready", fmt::format("chars={}, post_processed={}", char_count(text),
                                                       processed.post_processed_text.has_value()));
    });
    // Only builds the job; the save starts when the quit path or the insertion runs it. It stays
    // empty when the rule above fails or there is no history, so whoever receives it must allow
    // for that.
    history_job = make_history_job(result, text, processed, /*log_failure=*/!duration_only);
  }
  // Takes the job by reference and leaves it intact when no quit is under way, so it can still be
  // moved into the insertion below. On true the operation is already closed and nothing may be
  // pasted.
  if (skip_paste_for_quit(history_job, processed.final_text)) return;
  settled_ = true;
  pauses_handed_on_ = true;
  // From here the insertion owns the history job. The last callback holds the recorder by its
  // shared pointer rather than through `this`, so it does not depend on the pipeline still
  // existing.
  insertion::dispatch_text_insertion(job_.app, job_.operation_id, processed.final_text, profiler_,
                                    std::move(history_job),
                                    [recorder = job_.recorder] { recorder->save_learnt_pauses(); });
}

bool Pipeline::skip_paste_for_quit(const std::function<void()>& history_job, const std::string& text) {
  auto c = coordinator();
  if (!c || !c->quitting()) return false;
  // Typed now, the text would land in whatever window the person is
  // leaving; the history keeps it for them instead.
  LOG.info("[exit] operation {} not pasted: the application is quitting; its text ({} chars) goes to the history",
           job_.operation_id, char_count(text));
  // Without a job `settled_` stays false, which leaves the recording to `keep_unsettled_recording`
  // and its own rules.
  if (history_job) {
    settled_ = true;
    history_job();
  }
  close_visibly(job_.app);
  c->complete_operation(job_.app, job_.operation_id, "quit-kept");
  return true;
}

// Copies the recording, so the pipeline keeps its samples. `processed` may be null, which leaves
// the rewrite fields unset.
stores::TranscriptionToSave Pipeline::history_record(const FinalTranscription& result, const std::string& text,
                                                       const text::ProcessedTranscription* processed) const {
  stores::TranscriptionToSave save;
  save.samples = recording_;
  save.transcription_text = text;
  save.confidence_payload = result.output.confidence_payload;
  if (processed) {
    save.post_processed_text = processed->post_processed_text;
    save.post_process_prompt = processed->post_process_prompt;
    // The action key is stored only beside a rewritten text; an action that was selected but
    // produced no rewrite leaves no trace in the entry.
    if (processed->post_processed_text) save.post_process_action_key = job_.selected_action;
  }
  // The label that came with the result wins; the manager's current model name is only the
  // fallback.
  save.model_name = result.engine_label ? result.engine_label : job_.transcription->get_current_model_name();
  return save;
}

std::function<void()> Pipeline::make_history_job(const FinalTranscription& result, const std::string& text,
                                                 const text::ProcessedTranscription& processed, bool log_failure) {
  // The record is built now, while the result is at hand, and shared by pointer so that copying
  // the closure does not duplicate the samples. Nothing refers to `this`, so the job can run after
  // the pipeline is gone.
  auto save = std::make_shared<stores::TranscriptionToSave>(history_record(result, text, &processed));
  return [app = job_.app, history = job_.history, save, log_failure, hold = job_.order_hold] {
    spawn_history_save(app, history, save, log_failure, hold);
  };
}

void Pipeline::spawn_history_save(const shell::AppHandle& app, std::shared_ptr<stores::HistoryManager> history,
                                         std::shared_ptr<const stores::TranscriptionToSave> save, bool log_failure,
                                         std::shared_ptr<void> order_hold) {
  // The task carries the order hold along with the record, so the hold is not released by this job
  // before the save has ended. A failed save without `log_failure` passes silently.
  auto task = [history = std::move(history), save = std::move(save), log_failure, hold = std::move(order_hold)] {
    auto saved = history->save_transcription(*save);
    if (saved.is_err() && log_failure) LOG.error("Failed to save transcription to history: {}", saved.error());
  };
  spawn_or_detach(app.try_state<AsyncRuntime>().get(), RuntimeLane::Blocking, std::move(task));
}

// Marks the dictation settled even when there is no history to write to, so no second attempt
// follows. The entry carries no rewrite, and the trailing call starts the job at once although the
// save itself runs on the blocking lane.
void Pipeline::save_history_now(const FinalTranscription& result, const std::string& text) {
  settled_ = true;
  if (!job_.history || recording_.empty()) return;
  text::ProcessedTranscription none{text, std::nullopt, std::nullopt};
  make_history_job(result, text, none, true)();
}

// Note, meeting and agent dictations go to their feature when it exists.
bool Pipeline::route_segment(const FinalTranscription& result, const std::string& text) {
  // True means the dictation is dealt with and the caller must stop; false sends the text on to
  // post-processing and insertion, as for other bindings.
  const std::string& binding = job_.binding_id;
  if (binding != "agent_key" && binding != "meeting_key" && binding != "note_key") return false;
  if (binding == "agent_key") {
    auto agent = job_.app.try_state<AgentQuestionSink>();
    if (!agent) return false;
    close_visibly(job_.app);
    // Unlike the note and meeting branch, this one does not complete the operation itself; it
    // passes the operation's id on with the question.
    agent->ask_agent(job_.app, job_.operation_id, text);
    return true;
  }
  auto sink = job_.app.try_state<DictationSegmentSink>();
  if (!sink) return false;
  close_visibly(job_.app);
  auto c = coordinator();
  const bool meeting = binding == "meeting_key";
  // The outcome decides how the operation ends: a stored note completes as "note-segment", a
  // refused one fails as "note-segment-failed".
  auto stored = meeting ? sink->handle_meeting_segment(job_.app, text) : sink->handle_note_segment(job_.app, text);
  const std::string detail = meeting ? "meeting-segment" : "note-segment";
  if (stored.is_ok()) {
    if (c) c->complete_operation(job_.app, job_.operation_id, detail);
    return true;
  }
  // The note or meeting did not take the words; the history keeps them.
  if (c) c->fail_operation(job_.app, job_.operation_id, detail + "-failed");
  // A refusal still returns true, because false would paste the words into the focused application
  // as well as storing them.
  save_history_now(result, text);
  return true;
}

}  // namespace brindlow::dictation::stop_pipeline
