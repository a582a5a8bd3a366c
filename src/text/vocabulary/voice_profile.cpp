/*
 * Keeps smoothed averages of speaking rate and pause length, together with a ranked word list,
 * drawn from the audio samples and final text of dictations. Each dictation is applied twice under
 * one lock, first to the overall figures and then to the segment for its model and language, after
 * which the whole profile is written to its file. A lookup for a model and language uses the
 * segment once it has a session and the overall figures until then. The functions taking an app
 * handle look up the registered state, forward to it and cope with its absence. The records and
 * catalogue types describe the same fields for JSON and for the type catalogue, so they have to
 * change together.
 */
#include "text/vocabulary/voice_profile.h"

#include "common/catalogue/catalogue.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include <fmt/format.h>

#include "common/json/codec.h"
#include "common/log.h"
#include "common/os_error.h"
#include "common/saturating.h"
#include "common/store_file.h"
#include "common/unicode.h"
#include "observability/runtime_observability.h"
#include "settings/app_settings.h"

namespace brindlow::text::vocabulary {

namespace {

const logging::Logger LOG("brindlow_app_lib::runtime::voice_profile");

// Turns a sample count into time, so samples taken at another rate would give a wrong speaking
// rate.
constexpr float PROFILE_SAMPLE_RATE_HZ = 16000.0f;
// The two factors add up to 1, so a speaker whose figures do not change keeps the same average.
constexpr float SMOOTHING_KEEP = 0.75f;
constexpr float SMOOTHING_TAKE = 0.25f;
constexpr std::uint32_t DICTATED_WEIGHT = 1;
constexpr std::uint32_t MARKED_WEIGHT = 3;
// One custom word outweighs a marked word dictated once (3) or a plain word dictated three times
// (3).
constexpr std::uint32_t PROFILE_CUSTOM_WORD_WEIGHT = 4;
constexpr std::size_t MIN_PROFILE_TERM_BYTES = 4;

// Compared with lower-cased words that have passed the length test, so an entry must be in lower
// case, and one under 4 bytes would have no effect.
constexpr std::string_view STOP_WORDS[] = {"that", "this", "with", "have", "from", "vous", "pour", "avec",
                                           "dans", "mais", "plus", "cela", "comme", "your", "were", "they",
                                           "them", "then", "than", "just", "what", "when", "where"};

bool is_word_char(char32_t c) { return c == U'_' || c == U'-' || unicode::is_alphanumeric(c); }

// A term the user typed specially (an identifier, a hyphenated or numbered
// name, a capital) is more likely a name than an ordinary word.
bool is_marked_word(std::string_view word) {
  std::size_t pos = 0;
  while (pos < word.size()) {
    char32_t c = unicode::next_scalar(word, pos);
    if (c == U'_' || c == U'-' || (c >= U'0' && c <= U'9') || unicode::is_uppercase(c)) return true;
  }
  return false;
}

// The first value is taken whole, since blending it with the initial zero would report a quarter
// of it. After that the average moves a quarter of the way: 100 followed by 140 gives 110. The
// negated test also lets a fresh value replace a NaN.
float smoothed(float old_value, float fresh) {
  if (!(old_value > 0.0f)) return fresh;
  return SMOOTHING_KEEP * old_value + SMOOTHING_TAKE * fresh;
}


// Written beside the target and renamed over it, so a crash mid-save leaves
// the previous profile rather than half of a new one.
Result<void> replace_file(const std::filesystem::path& file, std::string_view text) {
  if (auto failure = replace_store_file_contents(file, text)) return err(os_error_text(failure->code));
  return ok();
}

using Segment = VoiceProfileSegment;
using Profile = VoiceProfile;

}  // namespace

// These names are the keys in the file. After a rename the stored value is no longer read and the
// field falls back to its default.
const json::Record<VoiceProfileSegment>& VoiceProfileSegment::json_record() {
  static const json::Record<Segment> RECORD("VoiceProfileSegment", {
      json::defaulted("sessions_count", &Segment::sessions_count),
      json::defaulted("avg_words_per_minute", &Segment::avg_words_per_minute),
      json::defaulted("avg_pause_ms", &Segment::avg_pause_ms),
      json::defaulted("preferred_terms", &Segment::preferred_terms),
      json::defaulted("last_updated_ms", &Segment::last_updated_ms),
  });
  return RECORD;
}

// The same names are listed in check_is_a_voice_profile() and voice_profile_type(), so a new field
// belongs in all three.
const json::Record<VoiceProfile>& VoiceProfile::json_record() {
  static const json::Record<Profile> RECORD("VoiceProfile", {
      json::defaulted("sessions_count", &Profile::sessions_count),
      json::defaulted("avg_words_per_minute", &Profile::avg_words_per_minute),
      json::defaulted("avg_pause_ms", &Profile::avg_pause_ms),
      json::defaulted("preferred_terms", &Profile::preferred_terms),
      json::defaulted("last_updated_ms", &Profile::last_updated_ms),
      json::defaulted("segments", &Profile::segments),
  });
  return RECORD;
}

// Copies the overall figures into the shape that update_stats() and for_context() work with,
// leaving the segments out. The values are matched by position, and swapping the two averages
// would still compile.
VoiceProfileSegment VoiceProfile::whole() const {
  return Segment{sessions_count, avg_words_per_minute, avg_pause_ms, preferred_terms, last_updated_ms};
}

// Strips only the ends of each piece: "(hello," becomes "hello", "don't" keeps its apostrophe and
// "..." disappears. Case is kept because is_marked_word() looks for capitals later. The number of
// words returned also sets the speaking rate.
std::vector<std::string> normalized_words(std::string_view source) {
  std::vector<std::string> words;
  for (std::string_view piece : unicode::split_white_space(source)) {
    std::size_t begin = 0;
    std::size_t end = piece.size();
    while (begin < end) {
      // Decoding moves a copy, so `begin` passes a character only once it is known to be rejected.
      // Going by whole scalars keeps the cut from landing inside a multi-byte character.
      std::size_t next = begin;
      if (is_word_char(unicode::next_scalar(piece, next))) break;
      begin = next;
    }
    while (end > begin) {
      std::size_t previous = end;
      if (is_word_char(unicode::previous_scalar(piece, previous))) break;
      end = previous;
    }
    if (end > begin) words.emplace_back(piece.substr(begin, end - begin));
  }
  return words;
}

// Averages the length of silent stretches, where a frame is silent when its root mean square is
// below the threshold. Silent runs of 15 and 25 frames, if both reach MIN_PAUSE_FRAMES, give (300
// + 500) / 2 = 400 ms. A result of 0 means no pause was found.
float mean_pause_ms(std::span<const float> samples) {
  if (samples.size() < PAUSE_FRAME_SAMPLES) return 0.0f;
  double total_ms = 0.0;
  std::size_t pauses = 0;
  std::uint32_t run = 0;
  // Ends the current silent run. A run that is too short is dropped without entering the total or
  // the count, and the counter restarts either way.
  auto close_run = [&] {
    if (run >= MIN_PAUSE_FRAMES) {
      // Every frame stands for 20 ms, so this factor has to follow any change to the frame length.
      total_ms += static_cast<double>(run) * 20.0;
      ++pauses;
    }
    run = 0;
  };
  for (std::size_t start = 0; start < samples.size(); start += PAUSE_FRAME_SAMPLES) {
    // The last frame may be shorter. Dividing by its real size below keeps its level comparable
    // with the others, though it still counts as a full frame of silence.
    auto frame = samples.subspan(start, std::min(PAUSE_FRAME_SAMPLES, samples.size() - start));
    float sum = 0.0f;
    for (float s : frame) sum += s * s;
    const float rms = std::sqrt(sum / static_cast<float>(frame.size()));
    if (rms < PAUSE_SILENCE_RMS) {
      run = saturating_add(run, 1);
    } else {
      close_run();
    }
  }
  close_run();  // trailing silence counts too
  if (pauses == 0) return 0.0f;
  return static_cast<float>(total_ms / static_cast<double>(pauses));
}

// Adds up a weight for each occurrence, then sorts by score and cuts the list. With "module"
// dictated three times, "my_list" once and a custom word "Zed", the order is "Zed" (4), "my_list"
// (3), "module" (3): the longer term wins the tie.
std::vector<std::string> preferred_terms_of(const std::vector<std::string>& words,
                                            const std::vector<std::string>& custom_words) {
  // Insertion order is kept beside the map so that equal pairs sort the same
  // way on every run.
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::pair<std::string, std::uint32_t>> scores;
  auto add = [&](std::string key, std::uint32_t weight) {
    // The position offered is that of the element about to be appended, so the map and the list
    // stay in step. The key is copied here, which leaves it intact for the move on the next line.
    auto [it, fresh] = index.try_emplace(key, scores.size());
    if (fresh) scores.emplace_back(std::move(key), 0);
    scores[it->second].second = saturating_add(scores[it->second].second, weight);
  };
  for (const std::string& word : words) {
    std::string key = unicode::ascii_lower(word);
    // The limit counts bytes, not characters: "été" takes 5 bytes in UTF-8 and passes, "the" does
    // not.
    if (key.size() < MIN_PROFILE_TERM_BYTES) continue;
    if (std::find(std::begin(STOP_WORDS), std::end(STOP_WORDS), key) != std::end(STOP_WORDS)) continue;
    // The test needs the word as dictated, because the lower-cased key has lost its capitals.
    add(std::move(key), is_marked_word(word) ? MARKED_WEIGHT : DICTATED_WEIGHT);
  }
  for (const std::string& custom : custom_words) {
    std::string_view trimmed = unicode::trim_white_space(custom);
    if (trimmed.empty()) continue;
    // Custom words keep their typed case and skip the length and stop word tests, so a short name
    // can still be listed.
    add(std::string(trimmed), PROFILE_CUSTOM_WORD_WEIGHT);
  }
  std::stable_sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first.size() > b.first.size();
  });
  std::vector<std::string> terms;
  for (std::size_t i = 0; i < scores.size() && i < MAX_PREFERRED_TERMS; ++i) terms.push_back(std::move(scores[i].first));
  return terms;
}

// Folds one dictation into the figures. Without samples or without words it returns before
// changing anything, so the session count and the update time do not move either.
void VoiceProfile::update_stats(VoiceProfileSegment& stats, std::span<const float> samples, std::string_view text,
                                const std::vector<std::string>& custom_words, Clock::SystemTime now) {
  if (samples.empty()) return;
  const std::vector<std::string> words = normalized_words(text);
  if (words.empty()) return;
  const float minutes = static_cast<float>(samples.size()) / PROFILE_SAMPLE_RATE_HZ / 60.0f;
  if (!(minutes > 0.0f)) return;
  // 480000 samples are 30 seconds, or 0.5 minutes, so 60 words give 120 words per minute.
  const float rate = static_cast<float>(words.size()) / minutes;
  const float pause = mean_pause_ms(samples);

  stats.sessions_count = saturating_add(stats.sessions_count, 1);
  stats.avg_words_per_minute = smoothed(stats.avg_words_per_minute, rate);
  // A dictation without a measurable pause leaves the average alone, as a zero would wrongly pull
  // it down.
  if (pause > 0.0f) stats.avg_pause_ms = smoothed(stats.avg_pause_ms, pause);
  // Replaced rather than merged: the list reflects the latest accepted dictation and the custom
  // words passed with it.
  stats.preferred_terms = preferred_terms_of(words, custom_words);
  stats.last_updated_ms = observability::unix_millis(now);
}

// Model " Base " with language "fr-CA" gives "base:fr", and an empty language gives "base:auto".
// The language is compared as given, without changing its case. These keys are stored in the file,
// so a different format would leave existing segments unused.
std::string voice_profile_segment_key(std::string_view model, std::string_view language) {
  std::string key = unicode::ascii_lower(unicode::trim_white_space(model));
  key += ':';
  std::string_view lang = unicode::trim_white_space(language);
  if (lang.empty()) {
    key += "auto";
  } else if (lang.size() == 1) {
    key += lang;
  } else if (lang.substr(0, 2) == "fr") {
    key += "fr";
  } else if (lang.substr(0, 2) == "en") {
    key += "en";
  } else if (lang.substr(0, 2) == "zh") {
    key += "zh";
  } else {
    key += lang;
  }
  return key;
}

std::filesystem::path voice_profile_file(const AppPaths& paths) {
  if (paths.data_dir.empty()) return std::filesystem::path(".") / "voice_profile.json";
  return paths.data_dir / "voice_profile.json";
}

namespace {

// Every field has a default, so any JSON object would read as a profile: a
// file of another kind copied in its place (the settings, a word list)
// would be taken as an empty one and overwritten by the next save. A
// profile holds at least one of its own fields, unless it is empty; fields
// this build does not know are a newer build's and stay allowed.
Result<void> check_is_a_voice_profile(std::string_view text) {
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(text);
  } catch (const std::exception&) {
    return ok();  // the record's own reading says what is wrong
  }
  // Anything but an object is left for the record's reading to judge, and an empty object passes
  // as a fresh profile.
  if (!value.is_object() || value.empty()) return ok();
  // One known field is enough, so a file that lacks some of them is still accepted.
  for (const char* field :
       {"sessions_count", "avg_words_per_minute", "avg_pause_ms", "preferred_terms", "last_updated_ms", "segments"}) {
    if (value.contains(field)) return ok();
  }
  return err("it is not a voice profile: it has none of a profile's fields");
}

}  // namespace

VoiceProfile load_voice_profile(const std::filesystem::path& file) {
  // A profile that does not parse is set aside rather than replaced by the
  // first save of a fresh one.
  VoiceProfile loaded;
  StoreFile(file).load(*Clock::real(), [&](std::string_view text) -> Result<void> {
    // Comes first so that a badly encoded file is reported as that and not as a JSON error.
    if (!unicode::is_valid_utf8(text)) return err("not valid UTF-8");
    BRINDLOW_TRY(check_is_a_voice_profile(text));
    auto profile = json::from_text<VoiceProfile>(text);
    if (profile.is_err()) return std::move(profile).take_error();
    // Set only after every check has passed; a refused file leaves the default profile to be
    // returned.
    loaded = std::move(profile).value();
    return ok();
  });
  return loaded;
}

std::string voice_profile_file_text(const VoiceProfile& profile) { return json::to_pretty(profile); }

VoiceProfileState::VoiceProfileState(VoiceProfile profile, std::filesystem::path file,
                                     std::function<std::optional<std::string>()> loaded_model,
                                     std::shared_ptr<Clock> clock)
    : profile_(std::move(profile)),
      file_(std::move(file)),
      loaded_model_(std::move(loaded_model)),
      clock_(clock ? std::move(clock) : Clock::real()) {}

// Returns a copy, so the caller can read it without the lock while later dictations change the
// original.
VoiceProfile VoiceProfileState::current() const {
  std::lock_guard lock(mutex_);
  return profile_;
}

VoiceProfileSegment VoiceProfileState::for_context(std::string_view model, std::string_view language) const {
  const std::string key = voice_profile_segment_key(model, language);
  std::lock_guard lock(mutex_);
  auto found = profile_.segments.find(key);
  // A segment can exist without any session, because record_dictation() creates it even when the
  // dictation is then rejected. Its zeros must not hide the overall figures.
  if (found != profile_.segments.end() && found->second.sessions_count != 0) return found->second;
  return profile_.whole();
}

void VoiceProfileState::update_after_dictation(const settings::AppSettings& settings, std::span<const float> samples,
                                               std::string_view final_text, observability::SharedPipelineProfiler* profiler) {
  if (!settings.adaptive_voice_profile_enabled) return;
  // Taken before the model lookup, so the profiler step covers the lookup, the update and the
  // save.
  const Clock::SteadyTime since = clock_->now();
  // Called without holding the mutex, so the callback may use this object without deadlocking.
  // When it is unset or names no model, the selected model from the settings is used.
  std::optional<std::string> model = loaded_model_ ? loaded_model_() : std::nullopt;
  record_dictation(samples, final_text, settings.effective_custom_words(), model.value_or(settings.selected_model),
                   settings.selected_language);
  if (profiler) {
    // Only the length of the text goes to the profiler, counted in characters rather than bytes.
    const std::string detail = "enabled=true chars=" + std::to_string(unicode::scalar_count(final_text));
    profiler->with([&](observability::PipelineProfiler& p) { p.push_step_since("voice_profile_update", since, detail); });
  }
}

void VoiceProfileState::record_dictation(std::span<const float> samples, std::string_view final_text,
                                         const std::vector<std::string>& custom_words, std::string_view model_id,
                                         std::string_view language) {
  // Held through the file write, so two dictations cannot save out of order; readers wait for the
  // disk meanwhile.
  std::lock_guard lock(mutex_);
  const Clock::SystemTime now = clock_->system_now();
  // The overall fields lie directly in the profile while update_stats() expects a segment, so they
  // are copied out, updated and copied back. If the dictation is rejected, the same values return
  // unchanged.
  VoiceProfileSegment whole = profile_.whole();
  VoiceProfile::update_stats(whole, samples, final_text, custom_words, now);
  profile_.sessions_count = whole.sessions_count;
  profile_.avg_words_per_minute = whole.avg_words_per_minute;
  profile_.avg_pause_ms = whole.avg_pause_ms;
  profile_.preferred_terms = std::move(whole.preferred_terms);
  profile_.last_updated_ms = whole.last_updated_ms;

  const std::string key = voice_profile_segment_key(model_id, language);
  // Uses the same clock reading as the overall update, so both carry the same time. The subscript
  // creates the segment on its first use.
  VoiceProfile::update_stats(profile_.segments[key], samples, final_text, custom_words, now);

  // A folder that cannot be made shows up as a failed write just below, which is logged.
  std::error_code ignored;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ignored);
  // On failure memory keeps the new figures, and the next dictation tries again with the whole
  // profile.
  if (auto saved = replace_file(file_, voice_profile_file_text(profile_)); saved.is_err()) {
    LOG.warn("[voice_profile] Failed to persist profile to {}: {}", file_.string(), saved.error());
  }
}

// An empty result means that no state is registered, which differs from a registered profile
// without sessions.
std::optional<VoiceProfile> current_voice_profile(const shell::AppHandle& app) {
  auto state = app.try_state<VoiceProfileState>();
  if (!state) return std::nullopt;
  return state->current();
}

std::optional<VoiceProfileSegment> current_voice_profile_for_context(const shell::AppHandle& app,
                                                                     std::string_view model,
                                                                     std::string_view language) {
  auto state = app.try_state<VoiceProfileState>();
  if (!state) return std::nullopt;
  return state->for_context(model, language);
}

void update_voice_profile(const shell::AppHandle& app, const settings::AppSettings& settings,
                          std::span<const float> samples, std::string_view final_text,
                          observability::SharedPipelineProfiler* profiler) {
  // Repeated from update_after_dictation() because, with no registered state, the code below would
  // otherwise add a profiler step for a disabled feature.
  if (!settings.adaptive_voice_profile_enabled) return;
  if (auto state = app.try_state<VoiceProfileState>()) {
    state->update_after_dictation(settings, samples, final_text, profiler);
    return;
  }
  // Nothing is learned without a state, but the step still appears in the profile of the run, here
  // without a start time.
  if (profiler) {
    const std::string detail = "enabled=true chars=" + std::to_string(unicode::scalar_count(final_text));
    profiler->with([&](observability::PipelineProfiler& p) { p.push_step("voice_profile_update", detail); });
  }
}

}  // namespace brindlow::text::vocabulary

namespace brindlow::text::vocabulary {

// Unlike the profile records, the three numbers must be present when read; only the reason may be
// left out.
const json::Record<VoiceRuntimeAdjustment>& VoiceRuntimeAdjustment::json_record() {
  using A = VoiceRuntimeAdjustment;
  static const json::Record<A> RECORD("VoiceRuntimeAdjustment", {
      json::required("adjusted_chunk_seconds", &A::adjusted_chunk_seconds),
      json::required("adjusted_overlap_ms", &A::adjusted_overlap_ms),
      json::required("vad_hangover_frames_delta", &A::vad_hangover_frames_delta),
      json::optional("reason", &A::reason),
  });
  return RECORD;
}

// Repeats the field names of VoiceProfileSegment::json_record(). The trailing true appears on
// fields that have a default there.
const catalogue::NamedType& voice_profile_segment_type() {
  static const catalogue::NamedType TYPE{
      "VoiceProfileSegment", "", {"src/text/vocabulary/voice_profile.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("VoiceProfileSegment", {
            {"sessions_count", catalogue::primitive(catalogue::PrimitiveKind::U32), "", true},
            {"avg_words_per_minute", catalogue::primitive(catalogue::PrimitiveKind::F32), "", true},
            {"avg_pause_ms", catalogue::primitive(catalogue::PrimitiveKind::F32), "", true},
            {"preferred_terms", catalogue::list_of(catalogue::string_type()), "", true},
            {"last_updated_ms", catalogue::nullable(catalogue::primitive(catalogue::PrimitiveKind::U64)), "", true},
        });
      }};
  return TYPE;
}

const catalogue::NamedType& voice_profile_type() {
  static const catalogue::NamedType TYPE{
      "VoiceProfile", "", {"src/text/vocabulary/voice_profile.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("VoiceProfile", {
            {"sessions_count", catalogue::primitive(catalogue::PrimitiveKind::U32), "", true},
            {"avg_words_per_minute", catalogue::primitive(catalogue::PrimitiveKind::F32), "", true},
            {"avg_pause_ms", catalogue::primitive(catalogue::PrimitiveKind::F32), "", true},
            {"preferred_terms", catalogue::list_of(catalogue::string_type()), "", true},
            {"last_updated_ms", catalogue::nullable(catalogue::primitive(catalogue::PrimitiveKind::U64)), "", true},
            {"segments", catalogue::map_of(catalogue::string_type(), catalogue::describe_reference(registry, voice_profile_segment_type())), "", true},
        });
      }};
  return TYPE;
}

// The delta is a signed 8-bit number, from -128 to 127, so it can shorten as well as lengthen; the
// other two numbers cannot be negative.
const catalogue::NamedType& voice_runtime_adjustment_type() {
  static const catalogue::NamedType TYPE{
      "VoiceRuntimeAdjustment", "", {"src/text/vocabulary/voice_profile.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("VoiceRuntimeAdjustment", {
            {"adjusted_chunk_seconds", catalogue::primitive(catalogue::PrimitiveKind::U8)},
            {"adjusted_overlap_ms", catalogue::primitive(catalogue::PrimitiveKind::U16)},
            {"vad_hangover_frames_delta", catalogue::primitive(catalogue::PrimitiveKind::I8)},
            {"reason", catalogue::nullable(catalogue::string_type())},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::text::vocabulary
