/*
 * Transcribes the chunks of one session in the order they arrive and stores their texts.
 * Worker::run takes messages from the channel and gives each to process, which gets the raw text,
 * removes the words of the repeated head and, in Parakeet sessions, may retry with earlier audio,
 * discard a likely noise word or set the chunk aside. A chunk set aside waits in deferred_ until
 * the next message brings the audio after it, or until the end marker or a cancel stores its first
 * text. The worker's own state belongs to one thread; results, counters and the pending count are
 * shared through the session.
 */
#include "dictation/chunking_worker.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/log.h"
#include "common/unicode.h"
#include "speech/transcription_inference.h"
#include "text/language/language_fragments.h"
#include "observability/runtime_observability.h"
#include "observability/telemetry.h"

namespace brindlow::dictation::chunking {

namespace {

const logging::Logger LOG("brindlow_app_lib::actions::chunking::worker");

constexpr std::size_t LEFT_CONTEXT_SAMPLES = 32'000;   // 2 s before a chunk
constexpr std::size_t RIGHT_CONTEXT_SAMPLES = 16'000;  // 1 s after a deferred chunk
constexpr std::uint64_t SHORT_CHUNK_SAMPLES = 48'000;  // 3 s
// 1.5 s: a lone word is doubted only in a chunk shorter than this.
constexpr std::uint64_t HALLUCINATION_MAX_SAMPLES = 24'000;
// 0.5 s: what must remain behind the repeated head for a retry without it.
constexpr std::uint64_t MIN_RETRY_SAMPLES = 8'000;
constexpr std::size_t PREVIEW_CHARS = 240;
constexpr const char* REDACTED = "[redacted]";

// What the recogniser tends to say for a short stretch of noise or breath.
constexpr auto HALLUCINATION_WORDS = std::to_array<std::string_view>({
    "yeah", "but",  "so",  "we",  "leave", "thanks", "hey", "hi",  "bye", "the", "this", "that", "sure",
    "right", "okay", "ok", "mm", "uh",    "hmm",    "mhm", "hm",  "and", "et",  "mais", "donc", "alors"});

// Accented letters whose presence shows the recogniser already heard the
// selected (non-English) language in a short chunk.
constexpr auto NATIVE_LETTER_RANGES = std::to_array<std::pair<char32_t, char32_t>>({{0x00C0, 0x00C0},
                                                                                    {0x00C2, 0x00C4},
                                                                                    {0x00C6, 0x00CB},
                                                                                    {0x00CE, 0x00CF},
                                                                                    {0x00D1, 0x00D1},
                                                                                    {0x00D3, 0x00D6},
                                                                                    {0x00D9, 0x00DC},
                                                                                    {0x00DF, 0x00DF},
                                                                                    {0x00E0, 0x00E0},
                                                                                    {0x00E2, 0x00E4},
                                                                                    {0x00E6, 0x00EB},
                                                                                    {0x00EE, 0x00EF},
                                                                                    {0x00F1, 0x00F1},
                                                                                    {0x00F3, 0x00F6},
                                                                                    {0x00F9, 0x00FC},
                                                                                    {0x0152, 0x0153}});

bool is_empty_text(std::string_view text) { return unicode::trim_white_space(text).empty(); }

bool has_letter(std::string_view text) {
  const std::string valid = unicode::to_valid_utf8(text);
  for (std::size_t pos = 0; pos < valid.size();) {
    if (unicode::is_alphabetic(unicode::next_scalar(valid, pos))) return true;
  }
  return false;
}

// An apostrophe, straight or curly, counts as a sign of the language too, so "c'est" passes
// without an accent. Both ends of each range are included.
bool has_native_letter_or_apostrophe(std::string_view text) {
  const std::string valid = unicode::to_valid_utf8(text);
  for (std::size_t pos = 0; pos < valid.size();) {
    const char32_t c = unicode::next_scalar(valid, pos);
    if (c == U'\'' || c == U'\u2019') return true;
    for (auto [low, high] : NATIVE_LETTER_RANGES) {
      if (c >= low && c <= high) return true;
    }
  }
  return false;
}

// Only a single ASCII mark sticks to the word before it; a segment such as "..." gets a space like
// a word.
bool is_attached_punctuation(std::string_view piece) {
  return piece.size() == 1 && std::string_view("!),.:;?").find(piece[0]) != std::string_view::npos;
}

// kept counts the segments in range, bare punctuation too, so it can be 1 while text holds no
// word.
struct JoinedSegments {
  std::string text;
  std::size_t kept = 0;
};

// Segments starting in [from_secs, to_secs), joined with single spaces; a
// lone punctuation mark sticks to the word before it.
JoinedSegments join_segments(const std::vector<speech::DecodedSegment>& segments, float from_secs,
                             float to_secs = std::numeric_limits<float>::infinity()) {
  JoinedSegments out;
  for (const auto& segment : segments) {
    // A segment belongs to the part it starts in: for the range 2.0 to 4.5, one starting at 4.4 is
    // kept whole and one starting at 4.5 is left out. Because the test is negated, a NaN start
    // time is skipped as well.
    if (!(segment.start_seconds >= from_secs && segment.start_seconds < to_secs)) continue;
    ++out.kept;
    if (!out.text.empty() && !is_attached_punctuation(segment.text)) out.text += ' ';
    out.text += segment.text;
  }
  return out;
}

// Brings a text to the form of the word list: "So.." becomes "so". Full stops go before commas, so
// "Ok,." becomes "ok".
std::string hallucination_key(std::string_view text) {
  std::string_view key = unicode::trim_white_space(text);
  while (!key.empty() && key.back() == '.') key.remove_suffix(1);
  while (!key.empty() && key.back() == ',') key.remove_suffix(1);
  return unicode::to_lower_full(unicode::to_valid_utf8(key));
}

// Expects a key from hallucination_key, since the list is in lower case. A single letter counts as
// listed, so a chunk that says just "I" matches.
bool is_blocklisted(std::string_view key) {
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return true;
  return std::find(HALLUCINATION_WORDS.begin(), HALLUCINATION_WORDS.end(), key) != HALLUCINATION_WORDS.end();
}

// Returns all samples when there are fewer than count, so the context after a chunk of 1 s is 1 s
// long.
std::vector<float> tail_of(const std::vector<float>& samples, std::size_t count) {
  const std::size_t take = std::min(count, samples.size());
  return std::vector<float>(samples.end() - static_cast<std::ptrdiff_t>(take), samples.end());
}

// Holds what bilateral_retry needs: the chunk's own audio, its first text as the fallback and the
// audio before it. There is one at a time at most, because run settles it before it processes the
// next chunk.
struct DeferredChunk {
  std::uint64_t chunk_idx = 0;
  std::vector<float> samples;
  std::string text;
  std::vector<float> left_context;
};

class Worker {
 public:
  // The copy in d_ holds a share of the session that s_ refers to. The default check is filled in
  // here so that later code can call has_language_drift without testing it first.
  explicit Worker(const ChunkWorkerDeps& deps) : d_(deps), s_(*deps.session) {
    if (!d_.has_language_drift) {
      d_.has_language_drift = [](std::string_view text, std::string_view language) {
        return speech::inference::has_language_drift(text, language);
      };
    }
  }

  void run() {
    LOG.info("[worker] started");
    for (;;) {
      std::optional<ChunkItem> item = s_.channel->recv();
      // Two levels of optional: the outer one is empty when the channel has nothing more to give,
      // the inner one when the sender asked for the end.
      if (!item) break;
      // Read after each receive, so the chunk just taken is not transcribed once the flag is set.
      // The text of a deferred chunk is still stored.
      if (d_.cancel_flag && d_.cancel_flag->load()) {
        flush_deferred();
        LOG.info("[worker] cancel_flag set — exiting");
        break;
      }
      if (!item->has_value()) {
        flush_deferred();
        LOG.info("[worker] received None sentinel — exiting");
        break;
      }
      ChunkMessage& chunk = **item;
      // Must come before process, which moves this chunk's samples away and may fill deferred_
      // again.
      if (deferred_) bilateral_retry(chunk);
      process(chunk);
    }
    // Makes later sends fail, which is how the sampler learns that the worker is gone.
    s_.channel->close();
    LOG.info("[worker] thread exited cleanly");
  }

 private:
  // One match out of the three checks is enough. n is the length of the chunk alone, even when the
  // text comes from a retry with more audio around it.
  bool suspicious(std::string_view text, std::uint64_t n, bool is_final) const {
    return text::language::is_suspicious_hybrid_language_chunk(text, d_.selected_language, n) ||
           text::language::should_force_short_chunk_context_retry(text, d_.selected_language, n, is_final) ||
           text::language::should_force_mixed_chunk_context_retry(text, d_.selected_language, n, is_final);
  }

  void retry_record(std::uint64_t idx, std::string_view type, std::string_view reason, std::uint64_t original,
                    std::uint64_t retry, bool success) {
    observability::TelemetryChunkRetry record;
    record.chunk_idx = idx;
    record.retry_type = type;
    record.retry_reason = reason;
    record.original_samples = original;
    record.retry_samples = retry;
    record.success = success;
    s_.telemetry->log_chunk_retry(s_.session_id, record);
  }

  void count_retry() {
    s_.update_counters([](ChunkSessionCounters& c) { ++c.retry_chunks; });
  }

  // The preview is built under the lock, from a copy that chunk_preview may sort, but emitted
  // after the lock is released, so the callback cannot hold up other users of the results.
  void record_chunk_result(std::uint64_t idx, std::string text) {
    std::string preview;
    {
      std::lock_guard lock(s_.results_mutex);
      s_.results.push_back(ChunkResult{idx, std::move(text)});
      preview = chunk_preview(s_.results);
    }
    if (!preview.empty() && d_.emit_preview) d_.emit_preview(preview);
  }

  // No audio after the chunk will come any more, so its first text is stored as it is.
  void flush_deferred() {
    if (!deferred_) return;
    record_chunk_result(deferred_->chunk_idx, std::move(deferred_->text));
    deferred_.reset();
  }

  // Transcribes the deferred chunk again with audio on both sides. With 32,000 samples before it,
  // 40,000 of its own and 16,000 from the next chunk, the request holds 88,000 samples, and of the
  // timed segments those starting from 2.0 s up to 4.5 s are kept.
  void bilateral_retry(const ChunkMessage& next) {
    DeferredChunk chunk = std::move(*deferred_);
    deferred_.reset();
    std::vector<float> audio = tail_of(chunk.left_context, LEFT_CONTEXT_SAMPLES);
    const float left_secs = static_cast<float>(audio.size()) / static_cast<float>(CHUNK_SAMPLE_RATE);
    const float deferred_secs = static_cast<float>(chunk.samples.size()) / static_cast<float>(CHUNK_SAMPLE_RATE);
    audio.insert(audio.end(), chunk.samples.begin(), chunk.samples.end());
    const std::size_t right = std::min(RIGHT_CONTEXT_SAMPLES, next.samples.size());
    audio.insert(audio.end(), next.samples.begin(), next.samples.begin() + static_cast<std::ptrdiff_t>(right));
    const std::uint64_t audio_len = audio.size();

    auto output = d_.transcriber->transcribe(std::move(audio));
    // On an error the first text stands and no retry is logged; either way the chunk is stored
    // below.
    if (output.is_ok()) {
      const std::string fresh = output->segments ? join_segments(*output->segments, left_secs, left_secs + deferred_secs).text
                                                 : output->text;
      std::string_view reason;
      bool improved = false;
      // The new text replaces the first one only if it is no longer suspicious, not blank and
      // actually different.
      if (suspicious(fresh, chunk.samples.size(), false)) {
        reason = "bilateral_context_still_suspicious";
      } else if (is_empty_text(fresh) || fresh == chunk.text) {
        reason = "bilateral_context_no_change";
      } else {
        reason = "bilateral_context_improved";
        improved = true;
      }
      retry_record(chunk.chunk_idx, "language_context_bilateral", reason, chunk.samples.size(), audio_len, improved);
      if (improved) {
        chunk.text = fresh;
        s_.telemetry->log_chunk_text_stage(s_.session_id, chunk.chunk_idx, "after_bilateral_context_retry", chunk.text);
      }
    }
    record_chunk_result(chunk.chunk_idx, std::move(chunk.text));
  }

  // Each way out of this method lowers pending_chunks once. The sampler cuts only when the count
  // is zero, so a path that forgot it would stop all further cuts of the recording.
  void process(ChunkMessage& chunk) {
    const std::uint64_t idx = chunk.chunk_idx;
    const std::uint64_t n = chunk.samples.size();
    const bool v3 = s_.is_parakeet_v3;
    LOG.info("[worker] processing chunk idx={} samples={}", idx, n);
    const auto started = s_.clock->now();
    // transcribe takes the samples over, so a Parakeet session keeps a copy for its retries, for
    // the left context and for a deferred chunk. The other sessions use none of these.
    std::vector<float> samples = v3 ? chunk.samples : std::vector<float>();

    auto output = d_.transcriber->transcribe(std::move(chunk.samples));
    if (output.is_err()) {
      // A failed chunk stores no result, so the assembly joins its neighbours directly.
      // left_context_ keeps the audio of the chunk before.
      ++s_.failed_chunks;
      s_.telemetry->log_chunk_error(s_.session_id, idx, output.error());
      LOG.warn("Chunk transcription failed for chunk {}: {}", idx, output.error());
      --s_.pending_chunks;
      return;
    }
    std::string raw = output->text;
    s_.telemetry->log_chunk_text_stage(s_.session_id, idx, "raw_engine_output", raw);
    const std::uint64_t words_in = chunk_word_count(raw);

    observability::TelemetryChunkResult result;
    result.chunk_idx = idx;
    result.chunk_samples = n;
    result.cutoff_secs = chunk.cutoff_secs;
    auto latency_ms = [&] {
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(s_.clock->now() - started).count();
      return static_cast<std::uint64_t>(std::max<long long>(0, elapsed));
    };

    std::string text;
    bool trimmed_branch = false;
    // Without a repeated head there is nothing to trim. Sessions other than Parakeet keep the
    // words of the head here and leave them to the comparison in assemble_chunk_texts.
    if (!v3 || chunk.cutoff_secs <= 0.0f) {
      text = raw;
      result.latency_ms = latency_ms();
      result.words_in = result.words_out = words_in;
      s_.telemetry->log_chunk_result(s_.session_id, result);
      s_.telemetry->log_chunk_text_stage(s_.session_id, idx, "unchanged_chunk_text", text);
    } else if (!output->segments) {
      text = raw;
      const auto head = static_cast<std::uint64_t>(chunk.cutoff_secs * static_cast<float>(CHUNK_SAMPLE_RATE));
      // A cutoff of 1.5 s makes head 24,000: a chunk of 40,000 samples leaves 16,000 and is
      // retried, one of 30,000 leaves 6,000 and is not. Testing n >= head first keeps the unsigned
      // subtraction from wrapping.
      if (raw.empty() && n >= head && n - head >= MIN_RETRY_SAMPLES) {
        // The repeated head may have thrown the recogniser off; try without.
        std::vector<float> shorter(samples.begin() + static_cast<std::ptrdiff_t>(head), samples.end());
        retry_record(idx, "without_overlap", "empty_output_after_overlap_path", n, shorter.size(), true);
        count_retry();
        auto retry = d_.transcriber->transcribe(std::move(shorter));
        // A failed retry gives an empty text and does not count as a failed chunk, since the first
        // request succeeded.
        text = retry.is_ok() ? retry->text : std::string();
      }
      result.latency_ms = latency_ms();
      result.words_in = result.words_out = chunk_word_count(text);
      s_.telemetry->log_chunk_result(s_.session_id, result);
      s_.telemetry->log_chunk_text_stage(s_.session_id, idx, "fallback_full_chunk_text", text);
    } else {
      trimmed_branch = true;
      text = trim_by_timestamps(idx, n, chunk.cutoff_secs, raw, words_in, *output->segments, result);
      result.latency_ms = latency_ms();
      s_.telemetry->log_chunk_result(s_.session_id, result);
      s_.telemetry->log_text_transform(s_.session_id, "chunk_" + std::to_string(idx) + "_overlap_trim", raw, text);
      s_.telemetry->log_chunk_text_stage(s_.session_id, idx, "after_overlap_trim", text);
    }

    if (!v3) {
      record_chunk_result(idx, std::move(text));
      --s_.pending_chunks;
      return;
    }

    // The first chunk has no audio before it, and a final chunk is neither retried this way nor
    // deferred further down.
    if (!chunk.is_final && !left_context_.empty()) language_context_retry(idx, n, samples, text);

    // A deferred chunk needs the audio before it, while left_context_ must already hold the end of
    // this chunk for the next one; hence the old value is moved aside first.
    std::vector<float> left_before = std::move(left_context_);
    left_context_ = tail_of(samples, LEFT_CONTEXT_SAMPLES);

    const std::uint64_t words_before_filter = chunk_word_count(text);
    bool filtered = false;
    // A background chunk after chunk 0 loses any single word, listed or not. Background chunk 0
    // and a final chunk after it lose only a listed word. A final chunk 0 keeps its word, so a
    // dictation that is just "okay" survives.
    if (!text.empty() && words_before_filter <= 1 && n < HALLUCINATION_MAX_SAMPLES) {
      const bool listed = is_blocklisted(hallucination_key(text));
      std::string_view decision;
      if (chunk.is_final && idx != 0 && listed) {
        decision = "single_word_short_final_chunk_blocklisted";
      } else if (!chunk.is_final && (listed || idx != 0)) {
        decision = "single_word_short_background_chunk_blocklisted";
      }
      if (!decision.empty()) {
        filtered = true;
        observability::TelemetryChunkFiltered record;
        record.chunk_idx = idx;
        record.filter_name = "hallucination_blocklist";
        record.raw_text = REDACTED;
        record.word_count = words_before_filter;
        record.chunk_samples = n;
        record.is_final_chunk = chunk.is_final;
        record.decision_reason = decision;
        s_.telemetry->log_chunk_filtered(s_.session_id, record);
        LOG.debug("Chunk {}: discarding likely hallucination (words={}, samples={}, final={})", idx,
                  words_before_filter, n, chunk.is_final);
        text.clear();
      }
    }

    if (!chunk.is_final && suspicious(text, n, false)) {
      // Judged once the next chunk gives it audio on both sides.
      retry_record(idx, "language_context_bilateral", "deferred_waiting_for_right_context", n, n, true);
      // Has to fall now, although the chunk is not finished: the sampler cuts the next chunk only
      // at zero, and that chunk brings the audio this one waits for.
      --s_.pending_chunks;
      deferred_ = DeferredChunk{idx, std::move(samples), std::move(text), std::move(left_before)};
      return;
    }

    const std::uint64_t words_out = chunk_word_count(text);
    s_.update_counters([&](ChunkSessionCounters& c) {
      ++c.total_chunks;
      c.output_words += words_out;
      if (chunk.is_final) {
        c.final_chunk_words = words_out;
        c.final_chunk_samples = n;
      }
      if (trimmed_branch) {
        c.trimmed_words_total += words_before_filter > words_out ? words_before_filter - words_out : 0;
      } else {
        ++c.chunks_without_word_timestamps;
      }
      // Includes a text the filter has just cleared, so one chunk can raise both the empty and the
      // filtered counter.
      if (is_empty_text(text)) {
        ++c.empty_chunks;
        if (!chunk.is_final) ++c.empty_background_chunks;
      }
      if (filtered) ++c.filtered_chunks;
    });
    record_chunk_result(idx, std::move(text));
    --s_.pending_chunks;
  }

  // Keeps the segments that start at or after the cutoff. When the timestamps look unusable it
  // returns the whole raw text instead, so no new words are lost; the repeated head then stays in,
  // and the assembly may still remove its words.
  std::string trim_by_timestamps(std::uint64_t idx, std::uint64_t n, float cutoff_secs, const std::string& raw,
                                 std::uint64_t words_in, const std::vector<speech::DecodedSegment>& segments,
                                 observability::TelemetryChunkResult& result) {
    const std::size_t total_segments = segments.size();
    JoinedSegments kept = join_segments(segments, cutoff_secs);
    // Punctuation left over behind the cutoff, such as a lone ".", does not count as text.
    if (!has_letter(kept.text)) kept.text.clear();

    std::string_view rejected;
    // Three or more words with no segment behind the cutoff suggest times too coarse to cut by.
    // The next test catches one segment that spans the whole chunk: with 1 kept, four words are
    // rejected because 1 + 2 < 4, while three words pass.
    if (words_in >= 3 && kept.kept == 0) {
      rejected = "coarse_or_empty_word_timestamps";
    } else if (words_in >= 3 && total_segments < 2 && kept.kept + 2 < words_in) {
      rejected = "coarse_or_empty_word_timestamps";
    } else if (kept.text.empty() && !is_empty_text(raw) && words_in > 2) {
      rejected = "punct_guard_wiped_all_survivors";
    } else if (total_segments >= 5 && n > SHORT_CHUNK_SAMPLES) {
      // Looks for the extremes instead of taking the first and last element, so the segments need
      // not be sorted by time.
      auto [lo, hi] = std::minmax_element(segments.begin(), segments.end(), [](const auto& a, const auto& b) {
        return a.start_seconds < b.start_seconds;
      });
      // Ten segments must spread over at least 0.5 s from the first start to the last. Times
      // packed closer than that in a chunk of over 3 s cannot tell which words lie behind the
      // cutoff.
      if (hi->start_seconds - lo->start_seconds < 0.05f * static_cast<float>(total_segments)) {
        rejected = "compressed_timestamps_cluster";
      }
    }
    result.words_in = total_segments;
    std::string text;
    if (!rejected.empty()) {
      retry_record(idx, "timestamp_trim_fallback_full", rejected, n, n, true);
      count_retry();
      text = raw;
      result.words_out = words_in;
    } else {
      text = std::move(kept.text);
      result.words_out = kept.kept;
    }
    return text;
  }

  // Retries a text that looks like the wrong language with the end of the previous chunk in front
  // of it. The first check that matches names the retry; if none does, the text is left alone.
  void language_context_retry(std::uint64_t idx, std::uint64_t n, const std::vector<float>& samples,
                              std::string& text) {
    const std::string& language = d_.selected_language;
    const std::uint64_t words = chunk_word_count(text);
    std::string_view type;
    // With "fr" selected, "bon matin" in 2 s of audio matches, having neither accent nor
    // apostrophe. "c'est bon" does not match here but may still match a check below.
    if (language != "auto" && !language.starts_with("en") && n <= SHORT_CHUNK_SAMPLES && words >= 1 && words <= 3 &&
        !has_native_letter_or_apostrophe(text)) {
      type = "language_context";
    } else if (d_.has_language_drift(text, language)) {
      type = "language_context_drift";
    } else if (text::language::is_suspicious_hybrid_language_chunk(text, language, n)) {
      type = "language_context_hybrid";
    } else if (text::language::should_force_short_chunk_context_retry(text, language, n, false)) {
      type = "language_context_short_uncertain";
    } else if (text::language::should_force_mixed_chunk_context_retry(text, language, n, false)) {
      type = "language_context_mixed_phrase";
    } else {
      return;
    }

    std::vector<float> audio = left_context_;
    const float left_secs = static_cast<float>(audio.size()) / static_cast<float>(CHUNK_SAMPLE_RATE);
    audio.insert(audio.end(), samples.begin(), samples.end());
    const std::uint64_t audio_len = audio.size();
    auto output = d_.transcriber->transcribe(std::move(audio));
    // A failed retry leaves the text as it was and is neither logged nor counted.
    if (output.is_err()) return;
    // Segments that start before left_secs belong to the previous chunk's audio and are dropped;
    // with 32,000 samples of context these are the ones before 2.0 s.
    const std::string fresh = output->segments ? join_segments(*output->segments, left_secs).text : output->text;

    // A retry is judged by the kind of check that set it off: drift by the drift check, the later
    // types by suspicious. The plain "language_context" type only needs a text that is new and not
    // blank.
    const bool still_drifts = type == "language_context_drift" && d_.has_language_drift(fresh, language);
    const bool still_suspicious = type != "language_context" && type != "language_context_drift" &&
                                  suspicious(fresh, n, false);
    std::string_view reason;
    bool improved = false;
    if (still_drifts) {
      reason = "language_context_still_drifts";
    } else if (still_suspicious) {
      reason = "language_context_still_hybrid_suspicious";
    } else if (is_empty_text(fresh) || fresh == text) {
      reason = "language_context_no_change";
    } else {
      reason = "language_context_improved";
      improved = true;
    }
    retry_record(idx, type, reason, n, audio_len, improved);
    count_retry();
    // Lasting drift is the one outcome that empties the text. A retry that is still suspicious or
    // brings no change leaves the first text, which process may then defer.
    if (improved) {
      text = fresh;
      s_.telemetry->log_chunk_text_stage(s_.session_id, idx, "after_language_context_retry", text);
    } else if (still_drifts) {
      s_.telemetry->log_chunk_text_stage(s_.session_id, idx, "drift_retry_failed_dropped", fresh);
      text.clear();
    }
  }

  ChunkWorkerDeps d_;
  ChunkSession& s_;
  // At most the last 2 s of the latest chunk that was transcribed without an error; filled in
  // Parakeet sessions only.
  std::vector<float> left_context_;
  std::optional<DeferredChunk> deferred_;
};

}  // namespace

// Joins the stored texts without comparing them at the cuts, so a preview can show repeated words
// that the assembled text no longer has. It keeps the beginning of the text, not the latest words.
std::string chunk_preview(std::vector<ChunkResult> results) {
  std::stable_sort(results.begin(), results.end(),
                   [](const ChunkResult& a, const ChunkResult& b) { return a.chunk_idx < b.chunk_idx; });
  std::string joined;
  for (const auto& result : results) {
    const std::string_view trimmed = unicode::trim_white_space(result.text);
    if (trimmed.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += trimmed;
  }
  // Cut by characters, not bytes, so a preview never ends inside a letter.
  const std::string valid = unicode::to_valid_utf8(joined);
  std::size_t pos = 0;
  // Counts scalars while pos counts bytes: 240 two-byte letters are kept whole and take 480 bytes.
  // A shorter text ends the loop at its own end.
  for (std::size_t chars = 0; pos < valid.size() && chars < PREVIEW_CHARS; ++chars) unicode::next_scalar(valid, pos);
  return valid.substr(0, pos);
}

// Blocks until the end marker, a raised cancel flag or a closed channel ends the loop, so it needs
// a thread of its own.
void run_chunk_worker(const ChunkWorkerDeps& deps) { Worker(deps).run(); }

}  // namespace brindlow::dictation::chunking
