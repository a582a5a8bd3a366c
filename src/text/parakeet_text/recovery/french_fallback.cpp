/*
 * Transcribes a recording piece by piece and joins the texts into one. piece_end picks the cuts,
 * transcribe_piece decodes the audio and drops the words of the pre-roll, and the merge runs once
 * the decodes are done. The figures of the last piece and the contamination flag then decide
 * needs_full_retry, so the pieces must be decoded in recording order.
 */
#include "text/parakeet_text/recovery/french_fallback.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/unicode.h"
#include "text/parakeet_text/recovery/decisions.h"
#include "text/parakeet_text/recovery/text_quality.h"

namespace brindlow::text::parakeet_text::recovery {
namespace {

constexpr std::size_t PRE_ROLL_SAMPLES = SAMPLE_RATE_HZ;  // 1 s
constexpr std::size_t MIN_CHUNK_BEFORE_CUT = 80000;      // 5 s: never cut earlier
constexpr std::size_t PAUSE_SEARCH_WINDOW = 96000;       // 6 s before the nominal end
constexpr std::size_t PAUSE_FRAME = 320;                 // 20 ms
constexpr float SILENT_MEAN_SQUARE = 0.00001f;
constexpr std::size_t MIN_REMAINDER = 7999;              // shorter tails are not worth a decode

// Compares energy per sample, a level of roughly 0.003 RMS. The frame must not be empty, because
// its size is the divisor.
bool is_silent(std::span<const float> frame) {
  float sum = 0.0f;
  for (const float s : frame) sum += s * s;
  return sum / static_cast<float>(frame.size()) < SILENT_MEAN_SQUARE;
}

// The end of the piece starting at `start`: its nominal end moved back to the
// end of the last long enough pause in the search window.
std::size_t piece_end(std::span<const float> samples, std::size_t start, std::size_t chunk, std::size_t min_pause) {
  std::size_t end = start + chunk;
  // A piece of five seconds or less has no room for a search, and one that runs past the recording
  // would have frames read beyond its end.
  if (!(start + MIN_CHUNK_BEFORE_CUT < end && end <= samples.size())) return end;

  // With 14 s pieces from sample 0, the end is 224,000 and the scan starts at 128,000. For a 10 s
  // piece the window would open at 64,000, so the five-second minimum of 80,000 wins.
  const std::size_t scan_from = std::max(end > PAUSE_SEARCH_WINDOW ? end - PAUSE_SEARCH_WINDOW : 0,
                                         start + MIN_CHUNK_BEFORE_CUT);
  std::optional<std::size_t> cut;
  std::optional<std::size_t> silence_start;
  for (std::size_t p = scan_from; p + PAUSE_FRAME <= end; p += PAUSE_FRAME) {
    if (is_silent(samples.subspan(p, PAUSE_FRAME))) {
      if (!silence_start) silence_start = p;
      continue;
    }
    // The frame at p is loud, so the pause ended there. A later pause overwrites cut, which leaves
    // the last one; a minimum of 8,000 samples takes 25 silent frames in a row.
    if (silence_start && p - *silence_start >= min_pause) cut = p;
    silence_start.reset();
  }
  // A pause still open when the scan stops has met no loud frame, so it is measured up to the
  // nominal end.
  if (silence_start && end - *silence_start >= min_pause) cut = end;
  if (cut && start + MIN_CHUNK_BEFORE_CUT < *cut && *cut <= end) end = *cut;
  return end;
}

}  // namespace

Result<FrenchVadawareTranscript> transcribe_french_vadaware_fallback(RecoveryTranscriber& transcriber,
                                                                     const RecoveryTextChecks& checks,
                                                                     std::span<const float> samples,
                                                                     std::string_view language,
                                                                     std::size_t chunk_samples,
                                                                     std::size_t min_pause_samples) {
  const std::size_t n = samples.size();
  const bool french = language.size() >= 2 && language.starts_with("fr");
  FrenchVadawareTranscript result;
  std::vector<std::string> pieces;
  bool contaminated = false;
  std::size_t last_words = 0;
  float last_secs = 0.0f;

  const auto transcribe_piece = [&](std::size_t from, std::size_t to, std::size_t pre) -> Result<void> {
    std::vector<float> audio(samples.begin() + static_cast<std::ptrdiff_t>(from),
                             samples.begin() + static_cast<std::ptrdiff_t>(to));
    // The dither gets the length of the whole recording, not of the piece: a 14 s piece of a 30 s
    // French recording is over the 20 s limit and is dithered.
    auto output = transcriber.transcribe_detailed_request(maybe_apply_french_micro_dither(std::move(audio), language, n));
    if (output.is_err()) return std::move(output).take_error();
    ++result.chunk_count;
    std::string text = text_after_overlap_cutoff(std::move(output).value(), language,
                                                 static_cast<float>(pre) / static_cast<float>(SAMPLE_RATE_HZ));
    if (french && checks.french_local_english_contamination_score(text) > 1) contaminated = true;
    // Overwritten by each piece, so the last one decoded remains. The words are counted after the
    // cutoff, while the seconds include the pre-roll.
    last_words = word_count(text);
    last_secs = static_cast<float>(to - from) / static_cast<float>(SAMPLE_RATE_HZ);
    pieces.push_back(std::move(text));
    return {};
  };

  std::size_t next = 0;
  // next never passes n, so the unsigned subtraction cannot wrap. A chunk size of zero skips the
  // loop and leaves the recording to the remainder step.
  while (chunk_samples > 0 && n - next >= chunk_samples) {
    const std::size_t pre = std::min(next, PRE_ROLL_SAMPLES);
    const std::size_t end = piece_end(samples, next, chunk_samples, min_pause_samples);
    if (end <= next) break;
    if (auto done = transcribe_piece(next - pre, end, pre); done.is_err()) return std::move(done).take_error();
    next = end;
  }
  // The remainder has no pre-roll, so its text is kept whole. A 30 s recording without pauses is
  // cut at 224,000 and 448,000, which leaves 32,000 samples for this step.
  if (n - next > MIN_REMAINDER) {
    if (auto done = transcribe_piece(next, n, 0); done.is_err()) return std::move(done).take_error();
  }

  for (const std::string& piece : pieces) {
    const std::string valid = unicode::to_valid_utf8(piece);
    const std::string_view trimmed = unicode::trim_white_space(valid);
    if (trimmed.empty()) continue;
    if (result.text.empty()) {
      result.text = std::string(trimmed);
      continue;
    }
    const std::string rest = checks.deduplicate_boundary_n(result.text, trimmed, 5);
    if (!rest.empty()) {
      result.text += ' ';
      result.text += rest;
    }
  }

  // A last piece of one or two words after three seconds or more, with no
  // sentence end, is a decoder that gave up rather than a short remark.
  std::string_view merged = result.text;
  while (!merged.empty()) {
    std::size_t prev = merged.size();
    if (!unicode::is_white_space(unicode::previous_scalar(merged, prev))) break;
    merged.remove_suffix(merged.size() - prev);
  }
  // Looks at the merged text, not the last piece: if that piece is empty and the text before it
  // ends in a full stop, the end is not open. An empty transcript counts as open.
  const bool open_end = merged.empty() || !(merged.ends_with('.') || merged.ends_with('!') || merged.ends_with('?'));
  result.needs_full_retry =
      contaminated || (last_words <= 2 && last_secs >= 3.0f && result.chunk_count >= 2 && open_end);
  return result;
}

Result<FrenchVadawareTranscript> transcribe_french_chunk14_vadaware_fallback(RecoveryTranscriber& transcriber,
                                                                             const RecoveryTextChecks& checks,
                                                                             std::span<const float> samples) {
  return transcribe_french_vadaware_fallback(transcriber, checks, samples, "fr", 224000, 8000);
}

}  // namespace brindlow::text::parakeet_text::recovery
