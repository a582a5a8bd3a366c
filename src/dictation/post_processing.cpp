/*
 * Turns a recognized transcription into the text to insert by passing one string through a fixed
 * sequence of steps. The rule stages rewrite it in order, a voice snippet may then replace it, and
 * a single mode decides whether a language model rewrites the outcome. One settings snapshot, read
 * at the start, feeds these steps, so a settings change during a run does not alter the run's
 * decisions. Rules, snippet matching, model calls and the profile update run inside an exception
 * guard and fall back to the text already held. Telemetry and the profiler record the progress,
 * while the result collects the final text, the processed text and the prompt kept for history.
 */
#include "dictation/post_processing.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "dictation/post_process_actions.h"
#include "common/debug_text.h"
#include "common/log.h"
#include "common/unicode.h"
#include "speech/transcription.h"
#include "insertion/insertion_dispatch.h"
#include "windows/overlay.h"
#include "text/dictionary.h"
#include "text/post_processing_rules.h"
#include "text/language/text_road_language.h"
#include "context/app_context_category.h"
#include "observability/runtime_observability.h"
#include "observability/telemetry.h"
#include "text/vocabulary/voice_profile.h"
#include "settings/persistence.h"

namespace brindlow::dictation::post_processing {

namespace {

namespace rules = text::post_processing;
using context::AppContextCategory;

const logging::Logger LOG("brindlow_app_lib::actions::post_processing");

// Gives log lines and profile details the same spelling, as in "changed=false".
const char* flag(bool value) { return value ? "true" : "false"; }

void push_profile_step(const text::PostProcessingInput& input, std::string_view step, Clock::SteadyTime since,
                       std::string detail) {
  // The profiler is optional, so callers can report each step without checking for one themselves.
  if (!input.profiler) return;
  input.profiler->with([&](observability::PipelineProfiler& profiler) {
    profiler.push_step_since(step, since, std::move(detail));
  });
}

// A records-nothing writer for a process that registered no telemetry log.
std::shared_ptr<observability::TranscriptionTelemetry> telemetry_of(const shell::AppHandle& app) {
  if (auto registered = app.try_state<observability::TranscriptionTelemetry>()) return registered;
  // Built on the first call that finds no registered log and then shared by later calls, so
  // callers get a usable object and need no null check.
  static const std::shared_ptr<observability::TranscriptionTelemetry> disabled =
      observability::TranscriptionTelemetry::open(std::nullopt);
  return disabled;
}

// The returned pointer points into the settings passed in, so it is valid only while that object
// lives and its action list is unchanged. With duplicate keys the first entry wins; a missing key
// and an unmatched key both give null.
const settings::PostProcessAction* find_action(const settings::AppSettings& settings,
                                               const std::optional<std::uint8_t>& key) {
  if (!key) return nullptr;
  for (const auto& action : settings.post_process_actions)
    if (action.key == *key) return &action;
  return nullptr;
}

settings::AppSettings read_settings(const shell::AppHandle& app, const PipelineDeps& deps) {
  // An injected reader takes precedence over the application's settings store, and the result is
  // returned by value, so the caller owns its snapshot.
  return deps.read_settings ? deps.read_settings() : settings::get_settings(app);
}

// Announces the onboarding event and stores the flag that keeps later dictations from announcing
// it again. The caller's snapshot keeps the old value, since only the stored record is changed.
void mark_voice_to_code_onboarding(const shell::AppHandle& app, const PipelineDeps& deps) {
  (void)app.emit(VOICE_TO_CODE_ONBOARDING_EVENT, nullptr);
  const auto mark = [](settings::AppSettings& record) { record.voice_to_code_onboarding_done = true; };
  if (deps.update_settings) {
    deps.update_settings(mark);
  } else {
    settings::update_settings(app, mark);
  }
  // Runs after either way of storing, so the change is reported even when an injected updater did
  // the write.
  observability::emit_settings_changed(app, "voice_to_code_onboarding_done", true);
}

// The exception's type names what went wrong; its message may quote the
// text the stage was working on, which never reaches the log.
std::string exception_kind() {
  // Rethrows the exception being handled in order to inspect its type, so this may only be called
  // from inside a catch block; with no active exception a bare throw ends the process.
  try {
    throw;
  } catch (const std::exception& e) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. It turns a
    // name such as "St13runtime_error" into "std::runtime_error"; on failure the raw name is used
    // instead.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? demangled.get() : typeid(e).name();
  } catch (...) {
    // Reached when the thrown value does not derive from std::exception, for example a thrown int.
    return "unknown exception";
  }
}

// Runs one step of the pipeline; none when it threw, which is logged by the
// step's name and the kind of failure only.
template <class F>
auto guarded(std::string_view step, F&& run) -> std::optional<decltype(run())> {
  try {
    // The result is wrapped in one more optional. A step that itself returns an optional therefore
    // gives an engaged outer value when it finds nothing and an empty outer value when it threw;
    // callers that treat both alike flatten them with value_or.
    return run();
  } catch (...) {
    // The log call stays inside the handler because exception_kind needs the exception to be
    // active still.
    LOG.error("[post-process] step {} failed ({}); it is skipped and the text goes on as it was", step,
              exception_kind());
    return std::nullopt;
  }
}

// Prefers the model the transcription manager reports as current, and falls back to the selected
// model in the settings when there is no manager or it reports none.
std::string current_model_id(const shell::AppHandle& app, const settings::AppSettings& snapshot) {
  if (auto transcription = app.try_state<speech::TranscriptionManager>()) {
    if (auto loaded = transcription->get_current_model()) return *loaded;
  }
  return snapshot.selected_model;
}

}  // namespace

// The order settles overlaps. In a code context with voice-to-code off and post_process on, the
// standard prompt still runs; SkipForCodeContext is reached only when post_process is off too.
// With voice-to-code on, the same context gives VoiceToCode even if an action was selected.
PostProcessMode decide_mode(const ModeInputs& in) {
  if (in.snippet_matched) return PostProcessMode::SnippetOnly;
  if (in.voice_to_code_enabled && in.code_context) return PostProcessMode::VoiceToCode;
  if (in.selected_action_found) return PostProcessMode::SelectedAction;
  if (in.post_process) return PostProcessMode::StandardPrompt;
  if (in.code_context) return PostProcessMode::SkipForCodeContext;
  return PostProcessMode::None;
}

namespace {

void log_settings_and_context(const text::PostProcessingInput& input, const settings::AppSettings& snapshot) {
  LOG.debug("[post-process] settings: post_process_enabled={} provider_id={} selected_prompt_id={} actions_count={}",
            flag(snapshot.post_process_enabled), debug_quoted(snapshot.post_process_provider_id),
            debug_option(snapshot.post_process_selected_prompt_id), snapshot.post_process_actions.size());
  // The level is checked first so that the context strings are not built when debug logging is
  // off.
  if (LOG.enabled(logging::Level::Debug)) {
    const auto& context = input.app_context;
    LOG.debug("[post-process] active context: category={} process={} title={}",
              context ? "Some(" + std::string(context::app_context_category_text(context->category)) + ")" : std::string("None"),
              debug_option(context ? context->process_name : std::nullopt),
              debug_option(context ? context->window_title : std::nullopt));
  }
}

// The text rules in their order, each timed and its change logged.
std::string apply_text_rules(const shell::AppHandle& app, const text::PostProcessingInput& input,
                             const settings::AppSettings& snapshot, const Clock& clock,
                             observability::TranscriptionTelemetry& telemetry, std::string current) {
  const std::uint64_t session = input.telemetry_session_id;
  // Looked up once for the whole run of stages. The pointer handed to the dictionary stage is null
  // when no dictionary is registered.
  const auto dictionary = app.try_state<text::dictionary::CompiledDictionarySource>();
  struct Stage {
    const char* name;
    std::function<std::string(const std::string&)> run;
  };
  // Order matters, because each stage receives what the one before it produced; dictionary
  // replacement therefore sees text whose fillers and punctuation have already been handled. The
  // lambdas capture this function's locals by reference and must not outlive the call.
  const Stage stages[] = {
      {"post_convert_chinese_variant", [&](const std::string& t) { return rules::convert_chinese_variant(t, snapshot); }},
      {"filler_removal",
       [&](const std::string& t) {
         // The language is worked out from the text as it stands at this stage, not from the
         // original transcription. The punctuation stage works it out again because this stage may
         // have changed the text.
         return rules::remove_fillers(t, text::language::text_road_language(t, snapshot.selected_language));
       }},
      {"punctuation_fix",
       [&](const std::string& t) {
         return rules::repair_punctuation(t, input.app_context, input.samples,
                                          text::language::text_road_language(t, snapshot.selected_language));
       }},
      {"dictionary_replacement",
       [&](const std::string& t) {
         return rules::apply_dictionary(t, dictionary.get(), rules::vocabulary_scope(input.app_context));
       }},
  };
  for (const Stage& stage : stages) {
    const auto started = clock.now();
    // This copy is the stage's input and stays unchanged, so it can serve both as the fallback
    // record and as the basis for detecting a change.
    const std::string before = current;
    // A rule that throws must not cost the user the paste: the stage is
    // skipped with the text it was given, and the next one carries on.
    std::optional<std::string> changed = guarded(stage.name, [&] { return stage.run(before); });
    if (!changed) {
      // Logging the same text as before and after keeps an entry for the failed stage while
      // showing no change. The working text needs no restoring, since it is assigned only after a
      // success.
      telemetry.log_text_transform(session, stage.name, before, before);
      push_profile_step(input, stage.name, started, "changed=false failed=true");
      continue;
    }
    current = std::move(*changed);
    telemetry.log_text_transform(session, stage.name, before, current);
    // The flag compares contents, so a stage that ran but returned identical text reports
    // changed=false.
    push_profile_step(input, stage.name, started, std::string("changed=") + flag(before != current));
  }
  return current;
}

// A matching voice snippet replaces the whole text.
std::optional<std::string> expand_voice_snippet(const text::PostProcessingInput& input,
                                                const settings::AppSettings& snapshot,
                                                observability::TranscriptionTelemetry& telemetry, std::string& current,
                                                text::ProcessedTranscription& result) {
  // A failed match and no match both end up as an empty optional, so a throwing matcher lets the
  // pipeline continue as if no snippet existed.
  const std::optional<std::string> snippet =
      guarded("voice_snippet", [&] { return rules::match_voice_snippet(current, snapshot); }).value_or(std::nullopt);
  if (snippet) {
    LOG.debug("Voice snippet matched \xE2\x80\x94 expanding to {} chars", snippet->size());
    telemetry.log_text_transform(input.telemetry_session_id, "voice_snippet", current, *snippet);
    current = *snippet;
    // Recorded here, not left to the later comparison with the transcription, so an expansion is
    // kept as processed text even when it equals what was dictated.
    result.post_processed_text = *snippet;
  }
  return snippet;
}

// Besides choosing the mode, this may trigger onboarding, so it should run once per dictation.
PostProcessMode choose_mode(const shell::AppHandle& app, const text::PostProcessingInput& input,
                            const settings::AppSettings& snapshot, const PipelineDeps& deps, bool snippet_matched,
                            const settings::PostProcessAction* action) {
  const bool code_context = input.app_context && input.app_context->category == AppContextCategory::Code;
  // Depends only on the code context and the stored flag, so onboarding is announced even when a
  // snippet matched or voice-to-code is switched off.
  if (code_context && !snapshot.voice_to_code_onboarding_done) mark_voice_to_code_onboarding(app, deps);

  // The values are matched to the fields of ModeInputs by position. All five are booleans, so
  // reordering the struct would still compile while silently changing the decision.
  const ModeInputs mode_inputs{snippet_matched, snapshot.voice_to_code_enabled, code_context, action != nullptr,
                               input.post_process};
  const PostProcessMode mode = decide_mode(mode_inputs);
  LOG.debug("[post-process] decide_mode: snippet={} code_ctx={} vtc={} has_action={} post_process={} => {}",
            flag(mode_inputs.snippet_matched), flag(code_context), flag(snapshot.voice_to_code_enabled),
            flag(action != nullptr), flag(input.post_process), rules::post_process_mode_name(mode));
  return mode;
}

// Must agree with the cases of run_language_model that call a model. A new model mode left out
// here would run without the processing display and without the server shutdown afterwards.
bool mode_runs_model(PostProcessMode mode) {
  return mode == PostProcessMode::VoiceToCode || mode == PostProcessMode::SelectedAction ||
         mode == PostProcessMode::StandardPrompt;
}

void show_processing(const shell::AppHandle& app, const text::PostProcessingInput& input) {
  auto coordinator = app.try_state<insertion::InsertionCoordinator>();
  // With a coordinator present, the overlay changes only if this operation owns the feedback, so
  // one dictation does not overwrite another's display. Without a coordinator there is no
  // ownership to check, and the overlay is shown directly.
  if (!coordinator || coordinator->owns_feedback(input.operation_id)) {
    windows::overlay::show_overlay_state(app, "processing");
  }
  if (coordinator) {
    coordinator->transition_active(app, input.operation_id, observability::TranscriptionLifecycleState::Processing,
                                   "post-process");
  }
}

// The language model's rewrite the mode asks for; none when it asks for
// none or the model gave none.
std::optional<std::string> run_language_model(const shell::AppHandle& app, const text::PostProcessingInput& input,
                                              const settings::AppSettings& snapshot, const Clock& clock,
                                              PostProcessMode mode, const settings::PostProcessAction* action,
                                              const std::string& current) {
  // Timing starts before the switch and the step is pushed for every mode, so a profile also shows
  // "applied=false" for runs that called no model.
  const auto model_started = clock.now();
  std::optional<std::string> model_result;
  switch (mode) {
    case PostProcessMode::SnippetOnly:
    case PostProcessMode::None:
      break;
    case PostProcessMode::SkipForCodeContext:
      LOG.debug("Code context detected \xE2\x80\x94 skipping LLM post-processing");
      break;
    case PostProcessMode::VoiceToCode:
      LOG.debug("Voice-to-Code mode \xE2\x80\x94 sending to local Ollama");
      model_result = guarded("voice_to_code", [&] { return voice_to_code_completion(app, snapshot, current); })
                         .value_or(std::nullopt);
      break;
    case PostProcessMode::SelectedAction:
      model_result = guarded("selected_action", [&] {
                       // The action is non-null here because decide_mode picks SelectedAction only
                       // when selected_action_found is set, and that is computed from this same
                       // pointer.
                       return process_action(app, snapshot, current, action->prompt, action->model, action->provider_id);
                     }).value_or(std::nullopt);
      break;
    case PostProcessMode::StandardPrompt:
      model_result = guarded("llm_post_process", [&] {
                       return post_process_transcription(app, snapshot, current, input.app_context,
                                                         input.language_drift_name);
                     }).value_or(std::nullopt);
      break;
  }
  push_profile_step(input, "post_process", model_started, std::string("applied=") + flag(model_result.has_value()));
  return model_result;
}

// The rewrite becomes the text, kept with the prompt that made it; without
// one, the rules' changes are what the history keeps as processed.
void keep_model_result(const text::PostProcessingInput& input, const settings::AppSettings& snapshot,
                       const settings::PostProcessAction* action, const std::optional<std::string>& model_result,
                       observability::TranscriptionTelemetry& telemetry, std::string& current,
                       text::ProcessedTranscription& result) {
  if (model_result) {
    result.post_processed_text = *model_result;
    // Must come before the assignment below, which overwrites the text the model was given.
    telemetry.log_text_transform(input.telemetry_session_id, "llm_post_process", current, *model_result);
    current = *model_result;
    if (action) {
      result.post_process_prompt = action->prompt;
    } else if (snapshot.post_process_selected_prompt_id) {
      // If the selected id matches no stored prompt, the recorded prompt stays unset; the email
      // record is not used as a substitute, since that branch requires that no prompt is selected.
      for (const auto& prompt : snapshot.post_process_prompts) {
        if (prompt.id == *snapshot.post_process_selected_prompt_id) {
          result.post_process_prompt = prompt.prompt;
          break;
        }
      }
    } else if (input.app_context && input.app_context->category == AppContextCategory::Email) {
      result.post_process_prompt = EMAIL_AUTO_PROMPT_RECORD;
    }
  } else if (current != input.transcription) {
    // The comparison is with the original transcription, so stages that cancel each other out
    // leave nothing recorded, while an expanded snippet is stored again with the same value.
    result.post_processed_text = current;
  }
}

// Learns from the final text, after any snippet or model rewrite, together with the recording's
// samples. When the feature is off, nothing is recorded and no profile step is pushed.
void update_voice_profile(const shell::AppHandle& app, const text::PostProcessingInput& input,
                          const settings::AppSettings& snapshot, const Clock& clock, const std::string& current) {
  if (!snapshot.adaptive_voice_profile_enabled) return;
  const auto profile_started = clock.now();
  const std::vector<std::string> custom_words = snapshot.effective_custom_words();
  if (auto profile = app.try_state<text::vocabulary::VoiceProfileState>()) {
    (void)guarded("voice_profile_update", [&] {
      profile->record_dictation(input.samples, current, custom_words, current_model_id(app, snapshot),
                                snapshot.selected_language);
      // The value is a dummy: the guard wraps the step's result in an optional, which cannot hold
      // void.
      return true;
    });
  }
  // Counts Unicode scalar values, not bytes, so a precomposed "é" adds one although it takes two
  // bytes in UTF-8.
  push_profile_step(input, "voice_profile_update", profile_started,
                    "enabled=true chars=" + std::to_string(unicode::scalar_count(current)));
}

}  // namespace

text::ProcessedTranscription process_transcription_text(const shell::AppHandle& app,
                                                           const text::PostProcessingInput& input,
                                                           const PipelineDeps& deps) {
  // The clock is dereferenced without a check, so callers that replace the default must supply a
  // non-null one.
  const Clock& clock = *deps.clock;
  LOG.debug("[post-process] process_transcription_text called: post_process={} selected_action_key={} "
            "transcription_len={}",
            flag(input.post_process), debug_option(input.selected_action_key), input.transcription.size());
  // Must stay alive and unmodified until the function ends, because the action found below is a
  // pointer into it.
  const settings::AppSettings snapshot = read_settings(app, deps);
  log_settings_and_context(input, snapshot);
  const auto telemetry = telemetry_of(app);
  const std::uint64_t session = input.telemetry_session_id;

  text::ProcessedTranscription result;
  std::string current = input.transcription;
  telemetry->log_session_text_stage(session, "transcription_input", current);
  current = apply_text_rules(app, input, snapshot, clock, *telemetry, std::move(current));
  const std::optional<std::string> snippet = expand_voice_snippet(input, snapshot, *telemetry, current, result);

  const settings::PostProcessAction* action = find_action(snapshot, input.selected_action_key);
  const PostProcessMode mode = choose_mode(app, input, snapshot, deps, snippet.has_value(), action);
  const bool runs_model = mode_runs_model(mode);
  // Shown before the model step because that call blocks until the reply arrives or the request
  // fails.
  if (runs_model) show_processing(app, input);
  const std::optional<std::string> model_result =
      run_language_model(app, input, snapshot, clock, mode, action, current);
  if (runs_model) {
    // Reached whether the model replied, gave nothing or threw, since run_language_model guards
    // its calls. The test is on the mode alone, so the stop is also requested when the step used
    // some other provider.
    if (auto server = app.try_state<LocalLlmServer>()) server->shutdown();
  }
  keep_model_result(input, snapshot, action, model_result, *telemetry, current, result);
  telemetry->log_session_text_stage(session, "final_output", current);

  // Must precede the move below, which would leave the profile update with a moved-from string.
  update_voice_profile(app, input, snapshot, clock, current);
  result.final_text = std::move(current);
  return result;
}

text::ProcessedTranscription PostProcessingPipeline::process_transcription_text(
    shell::AppHandle& app, const text::PostProcessingInput& input) {
  // The namespace qualifier is needed: inside this member function the unqualified name would find
  // the two-argument member and not the free function.
  return post_processing::process_transcription_text(app, input, deps_);
}

}  // namespace brindlow::dictation::post_processing
