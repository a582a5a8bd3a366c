/*
 * Chooses whether and how a dictation is cut into chunks, removes words repeated where two chunk
 * texts meet, and manages the lifetime of a session's threads and channel. The choice of sizes
 * works on plain values, which chunking_profile_for_model gathers from the application.
 * De-duplication compares normalised word keys but builds its result from the original words.
 * Threads are joined on request and otherwise detached when their handle goes.
 */
#include "dictation/chunking.h"

#include <algorithm>
#include <array>

#include "dictation/dictation_seams.h"
#include "common/unicode.h"
#include "speech/model.h"
#include "observability/telemetry.h"
#include "text/vocabulary/voice_profile.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::dictation::chunking {

namespace {

// Without a catalogue entry nothing is known of the model, so it gets the
// sizes that suit any recogniser: 15 s chunks with 1.5 s repeated.
constexpr ChunkingProfile UNKNOWN_MODEL_PROFILE{15 * CHUNK_SAMPLE_RATE, 1'500 * CHUNK_SAMPLE_RATE / 1'000};

// A single repeated article or preposition is as likely a new word as a
// repeat, so it is never removed alone.
constexpr auto BOUNDARY_STOP_WORDS = std::to_array<std::string_view>({
    "a", "d", "an", "le", "la", "un", "du", "de", "el", "lo", "al", "the", "les", "une", "des", "los", "las", "del"});


}  // namespace

std::optional<ChunkingProfile> chunking_profile_for(const std::optional<std::string_view>& model_id,
                                                    std::string_view language, bool adaptive_voice_profile_enabled,
                                                    const std::function<std::optional<ChunkVoiceStats>()>& voice_stats) {
  if (!model_id) return UNKNOWN_MODEL_PROFILE;
  // Any other catalogued model is transcribed in one pass.
  if (*model_id != "parakeet-tdt-0.6b-v3" && *model_id != "parakeet-tdt-0.6b-v3-multilingual") return std::nullopt;
  // English and French are transcribed with the whole recording as context.
  if (language.starts_with("fr") || language == "en" || language.starts_with("en-")) return std::nullopt;

  // 255 s: long enough that pauses, not the interval, cut nearly every chunk.
  std::uint64_t chunk_seconds = 255;
  int overlap_ms = 1'000;
  auto usable = [&]() -> std::optional<ChunkVoiceStats> {
    // Calling an empty std::function would throw, and chunking_profile_for_model passes one when
    // it has no model.
    if (!voice_stats) return std::nullopt;
    auto stats = voice_stats();
    if (!stats || stats->sessions_count == 0) return std::nullopt;
    return stats;
  };
  if (adaptive_voice_profile_enabled) {
    if (auto stats = usable()) {
      // For example, 150 words a minute with 200 ms pauses gives 1120 + 100 = 1220 ms. The cap
      // equals the largest sum these steps can reach, 1200 + 100.
      overlap_ms = stats->avg_words_per_minute >= 170.0f ? 1'200 : stats->avg_words_per_minute >= 145.0f ? 1'120 : 1'000;
      if (stats->avg_pause_ms > 0.0f && stats->avg_pause_ms <= 220.0f) overlap_ms += 100;
      overlap_ms = std::min(overlap_ms, 1'300);
    }
  }
  // Runs whenever statistics exist, even with the adaptive setting off, and adds to the overlap
  // found above. With the setting off, 170 words a minute and 150 ms pauses give 1000 + 120 + 160
  // = 1280 ms.
  if (auto stats = usable()) {
    chunk_seconds = 14;
    if (stats->avg_words_per_minute >= 165.0f) overlap_ms += 120;
    if (stats->avg_pause_ms >= 700.0f) {
      overlap_ms -= 80;
    } else if (stats->avg_pause_ms > 0.0f && stats->avg_pause_ms <= 180.0f) {
      overlap_ms += 160;
    }
    // The steps above stay between 920 and 1580 ms, so these limits take effect only if a step is
    // changed.
    overlap_ms = std::clamp(overlap_ms, 700, 1'600);
  }
  // Multiplied before dividing, so the part below a second survives: 1220 ms becomes 19,520
  // samples, and 14 s becomes 224,000.
  return ChunkingProfile{chunk_seconds * CHUNK_SAMPLE_RATE,
                         static_cast<std::uint64_t>(overlap_ms) * CHUNK_SAMPLE_RATE / 1'000};
}

std::optional<ChunkingProfile> chunking_profile_for_model(const shell::AppHandle& app, const speech::ModelInfo* model,
                                                          std::string_view language) {
  // Gets the unknown-model profile without reading settings or voice data; the language plays no
  // part.
  if (!model) return chunking_profile_for(std::nullopt, language, false, {});
  auto facilities = app.try_state<DictationFacilities>();
  // Without registered facilities or a settings reader, the adaptive step is simply off.
  const bool adaptive = facilities && facilities->read_settings && facilities->read_settings().adaptive_voice_profile_enabled;
  const std::string model_id = model->id;
  const std::string lang(language);
  // Looked up only on demand, so a model or language that returns early never touches the voice
  // profile. The captures by reference hold because the function is called only during the call
  // below.
  auto stats = [&]() -> std::optional<ChunkVoiceStats> {
    auto segment = text::vocabulary::current_voice_profile_for_context(app, model_id, lang);
    if (!segment) return std::nullopt;
    return ChunkVoiceStats{segment->sessions_count, segment->avg_words_per_minute, segment->avg_pause_ms};
  };
  return chunking_profile_for(std::string_view(model_id), language, adaptive, stats);
}

std::string boundary_word_key(std::string_view word) {
  // Made valid UTF-8 before lower-casing. "Hello," and "hello" both end up as "hello", while a
  // word of punctuation alone gives an empty key.
  const std::string lower = unicode::to_lower_full(unicode::to_valid_utf8(word));
  return std::string(unicode::word_core(lower));
}

std::size_t chunk_word_count(std::string_view text) { return unicode::split_white_space(text).size(); }

std::string deduplicate_boundary_n(std::string_view previous, std::string_view next, std::size_t max_words) {
  const std::vector<std::string_view> before = unicode::split_white_space(previous);
  const std::vector<std::string_view> after = unicode::split_white_space(next);
  if (before.empty() || after.empty()) return std::string(next);

  std::vector<std::string> before_keys;
  // Bounded by both word counts, so the indexes below stay in range. With max_words 0 the loops do
  // not run and `next` comes back unchanged.
  const std::size_t longest = std::min({max_words, before.size(), after.size()});
  before_keys.reserve(longest);
  for (std::size_t i = before.size() - longest; i < before.size(); ++i) before_keys.push_back(boundary_word_key(before[i]));
  std::vector<std::string> after_keys;
  after_keys.reserve(longest);
  for (std::size_t i = 0; i < longest; ++i) after_keys.push_back(boundary_word_key(after[i]));

  // Longest first. With "we went to the", "to the shop" and a limit of 5, longest is 3 and the
  // kept keys are went, to, the. k = 3 fails on went against to; k = 2 matches "to the", leaving
  // "shop".
  for (std::size_t k = longest; k >= 1; --k) {
    // The last k keys of `previous` against the first k of `next`.
    const std::size_t from = longest - k;
    bool matches = true;
    for (std::size_t i = 0; i < k && matches; ++i) {
      const std::string& left = before_keys[from + i];
      // Empty keys never match, so two punctuation marks do not count as a repeated word.
      matches = !left.empty() && left == after_keys[i];
    }
    if (!matches) continue;
    // Reached with k = 1 only after every longer match has failed, so a stop word inside a longer
    // repeat is still removed.
    if (k == 1 && std::find(BOUNDARY_STOP_WORDS.begin(), BOUNDARY_STOP_WORDS.end(), after_keys[0]) !=
                      BOUNDARY_STOP_WORDS.end()) {
      return std::string(next);
    }
    // When the match covers all of `next`, no words are left to join.
    return unicode::join_words(std::vector<std::string_view>(after.begin() + static_cast<std::ptrdiff_t>(k), after.end()));
  }
  return std::string(next);
}

ChunkSender::ChunkSender(std::shared_ptr<ChunkChannel> channel)
    : guard_(std::make_shared<Guard>(std::move(channel))) {}

bool ChunkSender::send(ChunkItem item) const { return guard_->channel->send(std::move(item)); }

// Members are initialised in declaration order, telemetry before clock. Telemetry therefore copies
// clock_in and clock moves it afterwards; with the fields swapped, telemetry would see an emptied
// pointer and fall back to the real clock.
ChunkSession::ChunkSession(ChunkingProfile profile_in, std::uint64_t session_id_in, bool is_parakeet_v3_in,
                           std::shared_ptr<observability::TranscriptionTelemetry> telemetry_in,
                           std::shared_ptr<Clock> clock_in)
    : profile(profile_in),
      session_id(session_id_in),
      is_parakeet_v3(is_parakeet_v3_in),
      telemetry(telemetry_in ? std::move(telemetry_in) : observability::TranscriptionTelemetry::open(
                                                 std::nullopt, clock_in ? clock_in : Clock::real())),
      clock(clock_in ? std::move(clock_in) : Clock::real()) {}

// Returns a copy made under the lock, so the sample position and the chunk index belong to the
// same moment.
ChunkDispatchState ChunkSession::read_dispatch() {
  std::lock_guard lock(dispatch_mutex);
  return dispatch;
}

ChunkSessionCounters ChunkSession::read_counters() {
  std::lock_guard lock(counters_mutex);
  return counters;
}

ChunkingHandle::ChunkingHandle(std::shared_ptr<ChunkSession> session, ChunkSender sender, std::thread sampler,
                               std::thread worker)
    : session_(std::move(session)), sender_(std::move(sender)), sampler_(std::move(sampler)), worker_(std::move(worker)) {}

// Destroying a joinable std::thread ends the program, hence the detach. The threads need their own
// shared pointers to the session, since the handle's is released here.
ChunkingHandle::~ChunkingHandle() {
  if (sampler_.joinable()) sampler_.detach();
  if (worker_.joinable()) worker_.detach();
}

void ChunkingHandle::join_sampler() {
  // The test makes a second call, or a handle built without a thread, a no-op instead of an
  // exception.
  if (sampler_.joinable()) sampler_.join();
}

void ChunkingHandle::join_worker() {
  // While the handle keeps its sender the channel stays open, so send the end item or drop the
  // sender before waiting here.
  if (worker_.joinable()) worker_.join();
}

}  // namespace brindlow::dictation::chunking
