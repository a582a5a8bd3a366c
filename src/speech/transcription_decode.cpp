// The staged transcription request, TranscriptionManager's
// transcribe_detailed_request: its records are in transcription_request.h.
// Lock order: `is_loading` (released
// before the next), then `is_inferring` and, while it is held, the engine
// slot. The engine leaves its slot for the decode, so the slot lock is never
// held across recognition and the loader sees an unloaded engine meanwhile.
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "common/log.h"
#include "common/unicode.h"
#include "speech/transcription.h"
#include "speech/transcription_custom_words.h"
#include "speech/transcription_inference.h"
#include "text/language/text_road_language.h"
#include "text/parakeet_text/finalize.h"
#include "text/parakeet_text/recovery/text_quality.h"
#include "text/vocabulary/session_glossary.h"
#include "text/vocabulary/session_keyterms.h"
#include "text/vocabulary/vocabulary_store.h"

namespace brindlow::speech {
namespace {

const logging::Logger LOG("brindlow_app_lib::managers::transcription");

namespace tdt = speech::parakeet::parakeet_tdt;
namespace inference = inference;
using SteadyTime = std::chrono::steady_clock::time_point;

constexpr std::size_t SAMPLE_RATE = 16'000;
constexpr std::size_t LEADING_PAD_SAMPLES = 3'200;  // 0.2 s of silence before a lost first word
constexpr std::string_view REDACTED = "[redacted]";

// Longest a request waits for a running load and another request's decode
// together: a cold load of the largest model with its session optimisation
// takes well under a minute on a slow machine.
constexpr std::chrono::seconds ENGINE_WAIT_LIMIT{120};

// How often a bounded wait looks at the manager's clock again; the clock
// may be a test's, which moves without waking anyone.
constexpr std::chrono::milliseconds ENGINE_WAIT_POLL{100};

// Waits on `changed` until `ready` holds or the clock reaches `deadline`;
// false on time-out.
template <class Ready>
bool wait_until_ready(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, const Clock& clock,
                      SteadyTime deadline, Ready ready) {
  while (!ready()) {
    if (clock.now() >= deadline) return false;
    changed.wait_for(lock, ENGINE_WAIT_POLL);
  }
  return true;
}

std::string engine_wait_timeout_text(std::string_view what) {
  return fmt::format("Timed out after {}s waiting for {}.", ENGINE_WAIT_LIMIT.count(), what);
}

// What the guarded decode hands back when it did not panic.
struct DecodeOutcome {
  std::string text;
  std::optional<FirstPassAssessment> assessment;
  std::optional<std::vector<DecodedSegment>> segments;
};

// An exception escaping the recogniser or the heuristics.
struct EnginePanic {
  std::string message;
};

class RequestDecode {
 public:
  RequestDecode(const TranscriptionManagerDeps& deps, tdt::ParakeetTDT& engine, const TranscriptionSettings& settings,
                const std::optional<std::string>& model_id, std::size_t n_samples,
                const text::language::LanguageIdentifier& identifier)
      : deps_(deps),
        engine_(engine),
        settings_(settings),
        model_id_(model_id),
        n_samples_(n_samples),
        identifier_(identifier) {}

  Result<DecodeOutcome> run(const std::vector<float>& samples) {
    const std::string& language = settings_.selected_language;
    log_audio(samples);
    PreparedDecoderAudio prepared = prepare_decoder_audio(samples, language);
    LOG.info("Parakeet V3 audio preprocessing selected: path={} language={}", prepared.path, language);
    engine_.boosted_token_ids = french_function_word_boost_ids(engine_.vocabulary.id_to_token, language);

    auto first = decode(prepared.samples, tdt::TimestampMode::Words, false);
    if (first.is_err()) {
      LOG.debug("Parakeet V3 word-mode decode failed, retrying with sentence mode: {}", first.error());
      auto sentences = deps_.decode(engine_, std::move(prepared.samples), tdt::TimestampMode::Sentences, false);
      if (sentences.is_err()) return err("Parakeet V3 transcription failed: " + sentences.error());
      drift_check(sentences->text);
      return DecodeOutcome{sentences->text, std::nullopt, std::nullopt};
    }
    tdt::TranscriptionResult current = std::move(first).value();
    const float seconds = static_cast<float>(samples.size()) / static_cast<float>(SAMPLE_RATE);

    if (is_french(language)) {
      FirstPassAssessment assessed = assess_parakeet_first_pass(current.text, language, current.timestamps, seconds);
      if (blank_retry_applies(current, assessed.words_per_second)) {
        try_retry(current, decode(prepared.samples, tdt::TimestampMode::Words, true), "blank/nonblank", seconds);
      }
      assessed = assess_parakeet_first_pass(current.text, language, current.timestamps, seconds);
      if (leading_pad_retry_applies(current, assessed.words_per_second)) {
        std::vector<float> padded(LEADING_PAD_SAMPLES, 0.0f);
        padded.insert(padded.end(), prepared.samples.begin(), prepared.samples.end());
        try_retry(current, decode(std::move(padded), tdt::TimestampMode::Words, false), "leading-pad", seconds);
      }
    }
    drift_check(current.text);
    FirstPassAssessment final_assessment =
        assess_parakeet_first_pass(current.text, language, current.timestamps, seconds);
    LOG.info("Parakeet first-pass assessment: language={} score={:.2f} words={} wps={:.2f} signals={}", language,
             final_assessment.score, final_assessment.word_count, final_assessment.words_per_second,
             final_assessment.signal_list());
    std::vector<DecodedSegment> segments;
    segments.reserve(current.timestamps.size());
    for (const auto& t : current.timestamps) segments.push_back({t.text, std::nullopt, std::nullopt, t.start, t.end});
    return DecodeOutcome{std::move(current.text), std::move(final_assessment), std::move(segments)};
  }

 private:
  Result<tdt::TranscriptionResult> decode(std::vector<float> audio, tdt::TimestampMode mode, bool blank_margin) {
    return deps_.decode(engine_, std::move(audio), mode, blank_margin);
  }

  void log_audio(const std::vector<float>& samples) const {
    double sum_squares = 0.0;
    float peak = 0.0f;
    for (const float s : samples) {
      sum_squares += static_cast<double>(s) * s;
      peak = std::max(peak, std::fabs(s));
    }
    const double rms = samples.empty() ? 0.0 : std::sqrt(sum_squares / static_cast<double>(samples.size()));
    const double duration = static_cast<double>(samples.size()) / static_cast<double>(SAMPLE_RATE);
    LOG.info("Parakeet V3 audio preprocessing: path=raw_input language={} rms={:.5f} peak={:.3f} duration={:.2f}s",
             settings_.selected_language, rms, peak, duration);
  }

  // The narrow-margin window where the decoder dropped short function words
  // for the blank symbol.
  static bool blank_retry_applies(const tdt::TranscriptionResult& r, float wps) {
    if (!r.decoder_stats) return false;
    const float p = r.decoder_stats->min_token_probability;
    const float margin = r.decoder_stats->min_top2_margin;
    if (p < 0.3f) return false;
    return (wps >= 1.85f && wps <= 2.5f && margin <= 0.2f) ||
           (wps >= 2.65f && wps <= 2.85f && p >= 0.5f && margin >= 0.3f && margin <= 0.35f);
  }

  // The window where the first word tends to be lost at the very start.
  static bool leading_pad_retry_applies(const tdt::TranscriptionResult& r, float wps) {
    if (!r.decoder_stats) return false;
    const float p = r.decoder_stats->min_token_probability;
    const float margin = r.decoder_stats->min_top2_margin;
    return wps >= 1.85f && wps <= 2.2f && p >= 0.4f && p <= 0.5f && margin >= 0.25f && margin <= 0.35f;
  }

  void try_retry(tdt::TranscriptionResult& current, Result<tdt::TranscriptionResult> retry, std::string_view name,
                 float seconds) const {
    if (retry.is_err()) return;
    const std::string& language = settings_.selected_language;
    if (auto reason = french_blank_nonblank_decode_retry_rejection_reason(current.text, retry->text, language, seconds)) {
      LOG.info("Parakeet French {} retry rejected: reason={} baseline_words={} retry_words={}", name, *reason,
               text::parakeet_text::recovery::normalized_word_tokens(current.text).size(),
               text::parakeet_text::recovery::normalized_word_tokens(retry->text).size());
      return;
    }
    LOG.info("Parakeet French {} retry promoted: '{}' -> '{}'", name, REDACTED, REDACTED);
    current = std::move(retry).value();
  }

  void drift_check(const std::string& text) const {
    inference::check_parakeet_language_drift(text, settings_.selected_language, identifier_);
    inference::record_parakeet_language_drift(deps_.log_dir, text, settings_.selected_language, n_samples_,
                                              model_id_, identifier_);
  }

  const TranscriptionManagerDeps& deps_;
  tdt::ParakeetTDT& engine_;
  const TranscriptionSettings& settings_;
  const std::optional<std::string>& model_id_;
  std::size_t n_samples_;
  const text::language::LanguageIdentifier& identifier_;
};

}  // namespace

std::vector<std::string> request_key_terms(const shell::AppHandle& app, const TranscriptionSettings& settings,
                                           const std::optional<AppTranscriptionContext>& context,
                                           const std::optional<std::string>& model_id) {
  text::vocabulary::KeyTermSources sources;
  sources.custom_words = settings.custom_words;
  sources.context = context;
  sources.language = settings.selected_language;
  if (settings.adaptive_vocabulary_enabled && app) {
    const std::string& language = settings.selected_language;
    if (model_id) {
      if (auto profile = app.try_state<text::vocabulary::PreferredTermsSource>()) {
        sources.profile_terms = profile->preferred_terms(*model_id, language);
      }
    }
    if (auto vocabulary = app.try_state<text::vocabulary::VocabularyStoreState>()) {
      auto access = vocabulary->lock();
      sources.learned_terms = access.store().terms_for_context(context);
      if (model_id) {
        for (std::string& term : access.store().terms_for_session(context, *model_id, language)) {
          sources.learned_terms.push_back(std::move(term));
        }
      }
    }
    if (auto glossary = app.try_state<text::vocabulary::SessionGlossaryState>()) sources.glossary_terms = glossary->terms();
  }
  return text::vocabulary::session_key_terms(sources);
}

namespace {

// The "stt.*" stage timings of one request, each measured from its start.
struct RequestStages {
  explicit RequestStages(Clock& clock) : clock(clock), request_start(clock.now()) {}

  SteadyTime now() const { return clock.now(); }
  void push(SteadyTime stage_start, std::string step, std::optional<std::string> detail) {
    push_timing(timings, clock.now(), request_start, stage_start, std::move(step), std::move(detail));
  }

  Clock& clock;
  const SteadyTime request_start;
  std::vector<observability::PipelineStepTiming> timings;
};

// Waits for a running load, then for another request's decode, and takes
// the inferring slot. Bounded, so that a load or a decode that never returns
// fails this request (and the dictation keeps its recording) instead of
// holding it for good.
Result<void> wait_for_loaded_engine(TranscriptionEngineState& st, const Clock& clk, SteadyTime deadline) {
  {
    std::unique_lock loading(st.is_loading_mutex);
    if (st.is_loading) LOG.info("Waiting up to {}s for the speech model to load", ENGINE_WAIT_LIMIT.count());
    if (!wait_until_ready(loading, st.loading_changed, clk, deadline, [&] { return !st.is_loading; })) {
      LOG.warn("Speech model still loading after {}s; giving up on this request", ENGINE_WAIT_LIMIT.count());
      return err(engine_wait_timeout_text("the speech model to load"));
    }
  }
  std::unique_lock inferring(st.is_inferring_mutex);
  if (st.is_inferring) {
    LOG.info("Waiting up to {}s for the speech engine to finish another transcription", ENGINE_WAIT_LIMIT.count());
  }
  if (!wait_until_ready(inferring, st.inferring_released, clk, deadline, [&] { return !st.is_inferring; })) {
    LOG.warn("Speech engine still busy after {}s; giving up on this request", ENGINE_WAIT_LIMIT.count());
    return err(engine_wait_timeout_text("the speech engine to finish another transcription"));
  }
  std::lock_guard slot(st.engine_mutex);
  if (!st.engine) return err("Model is not loaded for transcription.");
  st.is_inferring = true;
  return ok();
}

// Refuses the request, giving the slot back, while the back-off after
// repeated engine panics lasts.
Result<void> check_panic_backoff(TranscriptionManager& manager) {
  TranscriptionEngineState& st = manager.state();
  const std::uint64_t blocked_until = st.panic_blocked_until_ms.load();
  if (const std::uint64_t now = manager.now_ms(); blocked_until != 0 && blocked_until > now) {
    const std::uint64_t remaining = blocked_until - now;
    LOG.warn("Engine panic backoff active — blocking inference for {}ms (consecutive_panics={})", remaining,
             st.consecutive_panics.load());
    manager.release_inferring_slot();
    return err(fmt::format(
        "Transcription temporarily unavailable after repeated engine errors. Please wait {}s before retrying.",
        remaining / 1000 + 1));
  }
  return ok();
}

// The engine out of its slot for the decode, with the slot's generation at
// that moment.
struct TakenEngine {
  Engine engine;
  std::uint64_t taken_at = 0;
};

Result<TakenEngine> take_engine(TranscriptionManager& manager, std::optional<std::string>& model_id) {
  TranscriptionEngineState& st = manager.state();
  TakenEngine taken;
  {
    std::lock_guard slot(st.engine_mutex);
    taken.engine = std::move(st.engine);
    taken.taken_at = st.engine_generation;
    if (taken.engine) model_id = st.current_model;  // the model of the engine this request decodes with
  }
  if (!taken.engine) {
    manager.release_inferring_slot();
    return err("Model failed to load after auto-load attempt. Please check your model settings.");
  }
  return taken;
}

// After a panic the engine is dropped, the model counts as unloaded and
// the next attempts wait out a growing back-off.
Error unload_after_panic(TranscriptionManager& manager, TakenEngine& taken, const std::string& panic) {
  TranscriptionEngineState& st = manager.state();
  const TranscriptionManagerDeps& d = manager.deps();
  manager.release_inferring_slot();
  const std::uint64_t n = st.consecutive_panics.fetch_add(1) + 1;
  const std::uint64_t backoff = panic_backoff_seconds(n);
  st.panic_blocked_until_ms.store(manager.now_ms() + backoff * 1000);
  LOG.error("Transcription engine panicked (consecutive={}): {}. Model has been unloaded. Next attempt blocked for {}s.",
            n, panic, backoff);
  {
    // A load that landed meanwhile owns the slot now and stays.
    std::lock_guard lock(st.engine_mutex);
    if (st.engine_generation == taken.taken_at) {
      st.current_model.reset();
      ++st.engine_generation;
    }
  }
  if (d.app) {
    ModelStateEvent event{ModelStateEventType::Unloaded, std::nullopt, std::nullopt, "Engine panicked: " + panic};
    (void)d.app.emit(std::string(MODEL_STATE_CHANGED_EVENT), event.to_json());
  }
  taken.engine.reset();
  return err("Transcription engine panicked: " + panic +
             ". The model has been unloaded and will reload on next attempt.");
}

// Puts the engine back unless the slot moved on, and frees the slot.
void return_engine(TranscriptionManager& manager, TakenEngine& taken) {
  TranscriptionEngineState& st = manager.state();
  {
    // A load, unload or delete that landed during the decode decided what
    // the slot holds; the engine this request used is then out of date.
    std::lock_guard slot(st.engine_mutex);
    if (st.engine_generation == taken.taken_at) st.engine = std::move(taken.engine);
  }
  if (taken.engine) {
    LOG.debug("[model-load] the engine changed during the decode; dropping the one the request used");
    taken.engine.reset();  // outside the lock: tearing sessions down takes a while
  }
  st.consecutive_panics.store(0);
  manager.release_inferring_slot();
}

// Takes the engine, decodes with it and gives it back; a panic of the
// recogniser or the heuristics unloads it instead.
Result<DecodeOutcome> decode_on_engine(TranscriptionManager& manager, const std::vector<float>& samples,
                                       const TranscriptionSettings& settings, std::optional<std::string>& model_id,
                                       const text::language::LanguageIdentifier& identifier) {
  auto taken = take_engine(manager, model_id);
  BRINDLOW_TRY(taken);
  std::optional<Result<DecodeOutcome>> decoded;
  std::optional<std::string> panic;
  try {
    RequestDecode run(manager.deps(), *taken->engine, settings, model_id, samples.size(), identifier);
    decoded.emplace(run.run(samples));
  } catch (const std::exception& e) {
    panic = e.what();
  } catch (...) {
    panic = "unknown panic";
  }
  if (panic) return unload_after_panic(manager, *taken, *panic);
  return_engine(manager, *taken);
  if (decoded->is_err()) return err(decoded->error());
  return std::move(*decoded).value();
}

// The text stages after the decode: the learned vocabulary, the custom
// words and the engine text rules, each traced and timed.
std::string correct_engine_text(std::string text, const TranscriptionManagerDeps& d,
                                const TranscriptionSettings& settings,
                                const std::optional<AppTranscriptionContext>& app_context,
                                const std::optional<std::string>& model_id,
                                const text::language::LanguageIdentifier& identifier, RequestStages& stages) {
  const std::string& language = settings.selected_language;
  auto trace = [&](std::string_view name, const std::string& traced) {
    inference::record_parakeet_brain_stage(d.log_dir, name, traced, language, model_id, identifier);
  };

  SteadyTime stage = stages.now();
  trace("raw_result", text);
  trace("after_adaptive_vocabulary", text);
  stages.push(stage, "stt.apply_adaptive_vocabulary", "changed=false");

  stage = stages.now();
  const std::vector<std::string> key_terms = request_key_terms(d.app, settings, app_context, model_id);
  const std::vector<std::string> merged = merge_custom_words(settings.custom_words, key_terms);
  const double threshold = effective_word_correction_threshold(settings.word_correction_threshold);
  text = apply_custom_words(text, merged, threshold);
  trace("after_custom_words", text);
  stages.push(stage, "stt.apply_custom_words", fmt::format("terms={} threshold={:.2f}", merged.size(), threshold));

  stage = stages.now();
  // The rules of the language the text is in: the recogniser writes what was
  // spoken, and the setting only says what to expect.
  text = text::parakeet_text::finalize_parakeet_text_with_profile(
      text, text::language::text_road_language(text, settings.selected_language));
  trace("after_finalize_parakeet_text", text);
  stages.push(stage, "stt.finalize_engine_text", fmt::format("chars={}", unicode::scalar_count(text)));

  stage = stages.now();
  trace("after_context_filter", text);
  stages.push(stage, "stt.filter_for_context", fmt::format("chars={}", unicode::scalar_count(text)));
  return text;
}

void log_transcription_result(const std::string& text, const TranscriptionSettings& settings,
                              const std::optional<AppTranscriptionContext>& app_context,
                              const RequestStages& stages) {
  LOG.info("Transcription completed in {}ms{}", whole_ms(stages.now() - stages.request_start),
           settings.translate_to_english ? " (translated)" : "");
  if (text.empty()) {
    LOG.info("Transcription result is empty");
  } else {
    const std::string_view category =
        app_context ? context::app_context_category_text(app_context->category) : std::string_view("Unknown");
    LOG.info("Transcription result [{}]: words={} chars={} text={}", category, unicode::split_white_space(text).size(),
             unicode::scalar_count(text), REDACTED);
  }
}

TranscriptionOutput request_output(std::string text, DecodeOutcome outcome, RequestStages& stages) {
  const SteadyTime stage = stages.now();
  std::optional<TranscriptionConfidencePayload> payload;
  if (outcome.segments) payload = build_confidence_payload(*outcome.segments, text);
  stages.push(stage, "stt.build_confidence_payload",
              fmt::format("available={}", payload.has_value() ? "true" : "false"));

  TranscriptionOutput out;
  out.text = std::move(text);
  out.stage_timings = std::move(stages.timings);
  out.confidence_payload = std::move(payload);
  out.first_pass_assessment = std::move(outcome.assessment);
  out.segments = std::move(outcome.segments);
  return out;
}

}  // namespace

Result<TranscriptionOutput> TranscriptionManager::transcribe_detailed_request(
    std::vector<float> samples, std::optional<AppTranscriptionContext> app_context) {
  TranscriptionEngineState& st = state();
  const TranscriptionManagerDeps& d = deps();
  st.last_activity_ms.store(now_ms());
  RequestStages stages(clock());
  LOG.debug("Audio vector length: {}", samples.size());

  if (samples.empty()) {
    LOG.debug("Empty audio vector");
    maybe_unload_immediately("empty audio");
    TranscriptionOutput out;
    out.stage_timings = std::move(stages.timings);
    return out;
  }

  SteadyTime stage = stages.now();
  BRINDLOW_TRY(wait_for_loaded_engine(st, clock(), stage + ENGINE_WAIT_LIMIT));
  st.last_activity_ms.store(now_ms());
  st.activity_generation.fetch_add(1);
  stages.push(stage, "stt.wait_for_loaded_engine", std::nullopt);

  stage = stages.now();
  const TranscriptionSettings settings = d.read_settings();
  std::optional<std::string> model_id = get_current_model();
  stages.push(stage, "stt.prepare_context",
              fmt::format("samples={} app_context={}", samples.size(), app_context.has_value() ? "true" : "false"));
  BRINDLOW_TRY(check_panic_backoff(*this));

  stage = stages.now();
  // Every drift check and trace of this request asks about the same few texts.
  const text::language::RememberingLanguageIdentifier identifier(*d.language_identifier);
  auto outcome = decode_on_engine(*this, samples, settings, model_id, identifier);
  BRINDLOW_TRY(outcome);
  stages.push(stage, "stt.engine_decode", model_id.value_or("unknown"));

  std::string text =
      correct_engine_text(std::move(outcome->text), d, settings, app_context, model_id, identifier, stages);
  log_transcription_result(text, settings, app_context, stages);
  maybe_unload_immediately("transcription");
  return request_output(std::move(text), std::move(*outcome), stages);
}

}  // namespace brindlow::speech
