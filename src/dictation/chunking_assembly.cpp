/*
 * Turns a finished chunked dictation into one text. finalize_chunks joins the sampler first,
 * because only then is it settled where the undispatched tail begins; it queues that tail and an
 * end marker, and joins the worker before it reads the stored results. assemble_chunk_texts sorts
 * those results and drops words repeated at the cuts: a Parakeet session compares each text with
 * everything assembled so far and adjusts its first letter, other sessions compare neighbouring
 * stored texts and leave the letters alone.
 */
#include "dictation/chunking_assembly.h"

#include <algorithm>
#include <cmath>

#include "common/unicode.h"
#include "observability/telemetry.h"

namespace brindlow::dictation::chunking {

namespace {

// Up to 5 words of the assembled text are compared for a Parakeet session,
// whose chunks mostly start after a pause; the other sessions repeat 1.5 s
// at every cut and compare up to 8 words with the previous chunk alone.
constexpr std::size_t PARAKEET_DEDUP_WORDS = 5;
constexpr std::size_t OTHER_DEDUP_WORDS = 8;

enum class FirstLetter { Upper, Lower, Keep };

// Changes only the first scalar and copies the rest from the byte offset where it ended: for
// "élan" with Upper, pos moves past the two bytes of the accented letter and "lan" is appended
// after "É". The head is a string because a case mapping may yield more than one character.
std::string with_first_letter(std::string_view text, FirstLetter rule) {
  const std::string valid = unicode::to_valid_utf8(text);
  if (valid.empty() || rule == FirstLetter::Keep) return valid;
  std::size_t pos = 0;
  const char32_t first = unicode::next_scalar(valid, pos);
  std::string head;
  unicode::append_utf8(head, first);
  std::string out = rule == FirstLetter::Upper ? unicode::to_upper_full(head) : unicode::to_lower_full(head);
  out.append(valid, pos, std::string::npos);
  return out;
}

// A sentence that ended with "!", "?" or an ellipsis starts the next one
// with a capital; after a full stop the recogniser's own case is kept (it
// may be an abbreviation); anything else continues the sentence.
FirstLetter rule_after(std::string_view assembled) {
  // Trailing white space is ignored, so "Done! " still ends in "!". Three typed dots end in a full
  // stop and give Keep; only the single ellipsis character gives Upper.
  const std::string_view trimmed = unicode::trim_white_space(assembled);
  if (trimmed.empty()) return FirstLetter::Lower;
  std::size_t pos = trimmed.size();
  const char32_t last = unicode::previous_scalar(trimmed, pos);
  if (last == U'!' || last == U'?' || last == U'\u2026') return FirstLetter::Upper;
  if (last == U'.') return FirstLetter::Keep;
  return FirstLetter::Lower;
}

// Strips the front only. Text that is all white space returns early, since the pointer subtraction
// needs a view that lies inside text.
std::string_view trim_start(std::string_view text) {
  const std::string_view trimmed = unicode::trim_white_space(text);
  if (trimmed.empty()) return trimmed;
  return text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

}  // namespace

std::string assemble_chunk_texts(std::vector<ChunkResult> results, bool is_parakeet_v3,
                                 observability::TranscriptionTelemetry* telemetry, std::uint64_t session_id) {
  std::stable_sort(results.begin(), results.end(),
                   [](const ChunkResult& a, const ChunkResult& b) { return a.chunk_idx < b.chunk_idx; });
  if (results.empty()) return std::string();
  // A single chunk has no boundary, so it is returned as stored, without the capital the Parakeet
  // path gives.
  if (results.size() == 1) return results.front().text;

  if (is_parakeet_v3) {
    std::vector<const std::string*> texts;
    for (const auto& result : results) {
      if (!result.text.empty()) texts.push_back(&result.text);
    }
    if (texts.empty()) return std::string();
    std::string assembled = with_first_letter(*texts.front(), FirstLetter::Upper);
    for (std::size_t i = 1; i < texts.size(); ++i) {
      const std::string& next = *texts[i];
      const std::string d = deduplicate_boundary_n(assembled, next, PARAKEET_DEDUP_WORDS);
      const std::size_t next_words = chunk_word_count(next);
      const std::size_t d_words = chunk_word_count(d);
      // If "to the shop" comes back as "shop", 3 - 1 = 2 words are logged as removed.
      if (d_words < next_words && telemetry) {
        observability::TelemetryAssemblyEvent event;
        event.left_chunk_idx = i - 1;
        event.right_chunk_idx = i;
        event.words_removed = next_words - d_words;
        telemetry->log_assembly_event(session_id, event);
      }
      if (d.empty()) continue;
      const FirstLetter rule = rule_after(assembled);
      assembled += ' ';
      assembled += with_first_letter(trim_start(d), rule);
    }
    return assembled;
  }

  std::vector<std::string> pieces;
  // An empty first chunk would leave a leading space in the joined text.
  if (!results.front().text.empty()) pieces.push_back(results.front().text);
  for (std::size_t i = 1; i < results.size(); ++i) {
    // The left side is the stored text of the previous chunk, not its shortened piece, so words
    // removed there still take part in this comparison.
    std::string d = deduplicate_boundary_n(results[i - 1].text, results[i].text, OTHER_DEDUP_WORDS);
    if (!d.empty()) pieces.push_back(std::move(d));
  }
  std::string joined;
  for (const auto& piece : pieces) {
    if (!joined.empty()) joined += ' ';
    joined += piece;
  }
  return joined;
}

ChunkAssemblyResult finalize_chunks(ChunkingHandle& handle, std::vector<float> recording) {
  const std::shared_ptr<ChunkSession> session = handle.session();
  ChunkSession& s = *session;
  // The recorder has stopped, so the sampler's next look would end it
  // anyway; after the join the dispatch state is final and the tail starts
  // where the last cut ended.
  s.sampler_wake.request_stop();
  handle.join_sampler();
  const ChunkDispatchState state = s.read_dispatch();

  const std::uint64_t length = recording.size();
  std::uint64_t overlap = 0;
  // A Parakeet tail has no repeated head; its cutoff of 0 makes the worker skip the trimming by
  // timestamps.
  if (!s.is_parakeet_v3) overlap = std::min(s.profile.overlap_samples, state.dispatched_samples);
  // With 100,000 samples dispatched, an overlap of 24,000 and a recording of 130,000, the tail
  // starts at 76,000 and holds 54,000. The clamp keeps tail_len from wrapping when the recording
  // is shorter than what was dispatched.
  const std::uint64_t tail_start = std::min(state.dispatched_samples - overlap, length);
  const float cutoff_secs = static_cast<float>(overlap) / static_cast<float>(CHUNK_SAMPLE_RATE);
  const std::uint64_t tail_len = length - tail_start;

  if (tail_len >= MIN_TAIL_SAMPLES && handle.sender()) {
    std::vector<float> tail(recording.begin() + static_cast<std::ptrdiff_t>(tail_start), recording.end());
    double sum = 0.0;
    float peak = 0.0f;
    for (float v : tail) {
      sum += static_cast<double>(v) * static_cast<double>(v);
      peak = std::max(peak, std::fabs(v));
    }
    observability::TelemetryChunkSent sent;
    sent.chunk_idx = state.next_chunk_idx;
    sent.flush_type = "final";
    sent.new_samples = tail_len;
    sent.total_samples = length;
    sent.energy = -1.0f;
    sent.rms = static_cast<float>(std::sqrt(sum / static_cast<double>(tail.size())));
    sent.peak = peak;
    sent.overlap_samples = overlap;
    sent.cutoff_secs = cutoff_secs;
    s.telemetry->log_chunk_sent(s.session_id, sent);
    // Raised before the send, because the worker lowers it and may be done before send returns; a
    // refused send takes it back.
    ++s.pending_chunks;
    if (!handle.sender()->send(ChunkMessage{std::move(tail), state.next_chunk_idx, cutoff_secs, true})) {
      --s.pending_chunks;
    }
  }

  // Queued behind the tail, so the worker transcribes the tail before it sees the end marker.
  // Without the marker the worker could wait for more chunks and hold up the join below.
  if (handle.sender()) handle.sender()->send(std::nullopt);
  handle.join_worker();
  handle.drop_sender();

  std::vector<ChunkResult> results;
  {
    std::lock_guard lock(s.results_mutex);
    results = s.results;
  }
  ChunkAssemblyResult out;
  out.total_chunks = results.size();
  out.failed_chunks = s.failed_chunks.load();
  out.text = assemble_chunk_texts(std::move(results), s.is_parakeet_v3, s.telemetry.get(), s.session_id);
  out.assembled_word_count = chunk_word_count(out.text);
  s.telemetry->log_session_text_stage(s.session_id, "assembled_chunks", out.text);

  observability::TelemetrySessionEnd end;
  end.total_chunks = out.total_chunks;
  end.failed_chunks = out.failed_chunks;
  end.duration_samples = length;
  end.assembled_word_count = out.assembled_word_count;
  s.telemetry->log_session_end(s.session_id, end);

  if (s.is_parakeet_v3) {
    out.has_counters = true;
    out.counters = s.read_counters();
  }
  out.samples = std::move(recording);
  return out;
}

}  // namespace brindlow::dictation::chunking
