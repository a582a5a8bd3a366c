#pragma once
// The voice profile: running statistics of how the user speaks (dictations
// measured, smoothed words per minute, smoothed pause length, preferred
// terms), kept once over all dictations and once per segment (one speech
// model with one language). Chunking reads a segment's rate and pauses, the
// transcription request its terms, the diagnostics snapshot the whole of it.
// The post-processing pipeline updates it after each dictation through
// `VoiceProfileState::update_after_dictation` (or `update_voice_profile`),
// which also saves "voice_profile.json".
//
// Units: samples are 16 kHz mono; `avg_pause_ms` milliseconds;
// `last_updated_ms` wall-clock milliseconds since the Unix epoch. Counters
// are u32 and saturate.
//
// File: the whole profile pretty-printed with two spaces, keys in field
// order, `segments` last. Reading is lenient (keys in any order, unknown
// keys skipped, missing fields at their defaults, an array of the values by
// position accepted), but a repeated key, a value of the wrong type or text
// after the object makes the file unreadable, which gives the default
// profile. The file is replaced atomically (temp file, flush, rename).
//
// Thread-safety: `VoiceProfileState` holds the profile behind one mutex.
// Readers copy under it; the update holds it across both statistics updates
// and the file write (so saves never interleave) and calls its loaded-model
// lookup while holding it; that lookup must take no lock that is ever held
// while this one is requested.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_paths.h"
#include "common/clock.h"
#include "common/json/record.h"
#include "observability/pipeline_profiler.h"
#include "text/vocabulary/session_keyterms.h"

namespace brindlow::settings {
struct AppSettings;
}

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::text::vocabulary {

inline constexpr std::size_t MAX_PREFERRED_TERMS = 24;
inline constexpr std::size_t PAUSE_FRAME_SAMPLES = 320;  // 20 ms at 16 kHz
inline constexpr float PAUSE_SILENCE_RMS = 0.012f;
inline constexpr std::uint32_t MIN_PAUSE_FRAMES = 8;  // a run of more than 7 frames

// The five statistics; `VoiceProfileSegment` is exactly these.
struct VoiceProfileSegment {
  std::uint32_t sessions_count = 0;
  float avg_words_per_minute = 0.0f;
  float avg_pause_ms = 0.0f;
  std::vector<std::string> preferred_terms;  // best first, at most 24
  std::optional<std::uint64_t> last_updated_ms;

  static const json::Record<VoiceProfileSegment>& json_record();
  bool operator==(const VoiceProfileSegment&) const = default;
};

struct VoiceProfile {
  std::uint32_t sessions_count = 0;
  float avg_words_per_minute = 0.0f;
  float avg_pause_ms = 0.0f;
  std::vector<std::string> preferred_terms;
  std::optional<std::uint64_t> last_updated_ms;
  std::map<std::string, VoiceProfileSegment> segments;  // by segment key

  static const json::Record<VoiceProfile>& json_record();
  bool operator==(const VoiceProfile&) const = default;

  VoiceProfileSegment whole() const;

  // Updates the five statistics of `stats` from one dictation; nothing
  // changes when there are no samples or no words. `now` stamps
  // `last_updated_ms`. No I/O.
  static void update_stats(VoiceProfileSegment& stats, std::span<const float> samples, std::string_view text,
                           const std::vector<std::string>& custom_words, Clock::SystemTime now);
};

// The words of a text: pieces between Unicode white space with everything
// but letters, digits, "_" and "-" stripped from both ends; empty pieces
// dropped, case and order kept.
std::vector<std::string> normalized_words(std::string_view text);

// Mean length in ms of the silent runs of more than 7 frames of 20 ms, or 0
// when there is none (or fewer than 320 samples).
float mean_pause_ms(std::span<const float> samples);

// At most 24 terms: dictated words of 4+ bytes that are no stop word (3 for
// a word with "_", "-", an upper-case letter or a digit, else 1, keyed
// ASCII lower-case) plus 4 per trimmed custom word as written; best score
// first, then longest key.
std::vector<std::string> preferred_terms_of(const std::vector<std::string>& words,
                                            const std::vector<std::string>& custom_words);

// "model:language": the model trimmed and ASCII lower-cased; the language
// trimmed, "auto" when empty, "fr"/"en"/"zh" for those prefixes, else as
// given.
std::string voice_profile_segment_key(std::string_view model, std::string_view language);

// data_dir/"voice_profile.json"; "./voice_profile.json" without a data
// folder (no home folder known).
std::filesystem::path voice_profile_file(const AppPaths& paths);

// The file's profile; the default for a missing, unreadable, non-UTF-8 or
// malformed file. Temporary files of saves that did not finish are removed;
// an unreadable or malformed file is moved aside with a warning naming the
// copy, so the next save cannot replace what the user had.
VoiceProfile load_voice_profile(const std::filesystem::path& file);
// The profile as the file holds it.
std::string voice_profile_file_text(const VoiceProfile& profile);

// Also the source of the preferred terms the session key terms rank.
class VoiceProfileState final : public PreferredTermsSource {
 public:
  // `loaded_model` answers the id of the model the speech engine holds
  // (none when no model is loaded); it may be empty.
  VoiceProfileState(VoiceProfile profile, std::filesystem::path file,
                    std::function<std::optional<std::string>()> loaded_model = {},
                    std::shared_ptr<Clock> clock = Clock::real());

  VoiceProfile current() const;
  // The segment for the model and language when it has measured sessions,
  // else the whole profile's five statistics.
  VoiceProfileSegment for_context(std::string_view model, std::string_view language) const;

  // What the post-processing pipeline runs once per dictation with the
  // settings it holds, the recording and the final text: nothing while
  // `adaptive_voice_profile_enabled` is off; otherwise updates the whole
  // profile and the segment of the loaded model (else `selected_model`) and
  // `selected_language`, creating the segment when missing, then saves the
  // file (a failed write is logged as a warning and the update stays in
  // memory) and records the step "voice_profile_update" on `profiler` (may
  // be null).
  void update_after_dictation(const settings::AppSettings& settings, std::span<const float> samples,
                              std::string_view final_text, observability::SharedPipelineProfiler* profiler = nullptr);

  // The update itself, for a caller that has already resolved the words,
  // the model and the language of the dictation.
  void record_dictation(std::span<const float> samples, std::string_view final_text,
                        const std::vector<std::string>& custom_words, std::string_view model_id,
                        std::string_view language);

  const std::filesystem::path& file() const { return file_; }

  std::vector<std::string> preferred_terms(std::string_view model_id, std::string_view language) const override {
    return for_context(model_id, language).preferred_terms;
  }

 private:
  mutable std::mutex mutex_;
  VoiceProfile profile_;
  std::filesystem::path file_;
  std::function<std::optional<std::string>()> loaded_model_;
  std::shared_ptr<Clock> clock_;
};

// Over the registered state; none when it is not registered.
std::optional<VoiceProfile> current_voice_profile(const shell::AppHandle& app);
std::optional<VoiceProfileSegment> current_voice_profile_for_context(const shell::AppHandle& app,
                                                                     std::string_view model,
                                                                     std::string_view language);
// `update_after_dictation` on the registered state; nothing without one
// (the step is still recorded while the setting is on).
void update_voice_profile(const shell::AppHandle& app, const settings::AppSettings& settings,
                          std::span<const float> samples, std::string_view final_text,
                          observability::SharedPipelineProfiler* profiler = nullptr);

}  // namespace brindlow::text::vocabulary

namespace brindlow::text::vocabulary {

// The chunking adjustment chunking derives from a profile segment; the
// diagnostics snapshot has a place for it.
struct VoiceRuntimeAdjustment {
  std::uint8_t adjusted_chunk_seconds = 0;
  std::uint16_t adjusted_overlap_ms = 0;
  std::int8_t vad_hangover_frames_delta = 0;
  std::optional<std::string> reason;

  static const json::Record<VoiceRuntimeAdjustment>& json_record();
  bool operator==(const VoiceRuntimeAdjustment&) const = default;
};

// Descriptions for the front-end catalogue.
const catalogue::NamedType& voice_profile_segment_type();
const catalogue::NamedType& voice_profile_type();
const catalogue::NamedType& voice_runtime_adjustment_type();

}  // namespace brindlow::text::vocabulary
