/*
 * Decides from texts, word counts and durations whether a recording deserves another decoding and
 * whether the new text may replace the old one; the decoding itself is left to the caller. For
 * English, the rate and the last chunk decide whether to try, and a comparison of the two texts
 * then yields the full-audio text, the assembled text with a new ending, or nothing. For French,
 * the duration picks the chunking and the dither, and a retry is weighed by its signals,
 * contamination and length. A separate scored fallback sits behind an environment switch. Each
 * acceptance also demands a minimum of words and letters, and no state is kept between calls.
 */
#include "text/parakeet_text/recovery/decisions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/unicode.h"
#include "text/parakeet_text/recovery/text_quality.h"

namespace brindlow::text::parakeet_text::recovery {
namespace {

// A case-sensitive prefix test: "fr" and "fr-CA" pass, and so does a longer tag such as "frr". The
// English test below is stricter and wants "en" alone or "en-".
bool is_french(std::string_view language) { return language.size() >= 2 && language.starts_with("fr"); }

float duration_secs(std::size_t sample_count) {
  return static_cast<float>(sample_count) / static_cast<float>(SAMPLE_RATE_HZ);
}

// Outside 0.3 to 5.5 words per second the text cannot belong to the audio.
bool plausible_rate(std::size_t words, float d) {
  // The floor of 0.1 s keeps an empty recording from dividing by zero. For 20 s of audio, 60 words
  // give 3.0 and pass, while 120 give 6.0 and fail.
  const float rate = static_cast<float>(words) / std::max(d, 0.1f);
  return rate >= 0.3f && rate <= 5.5f;
}

// Counts code points, not bytes, so an accented letter counts once. The loop ends because
// next_scalar moves pos forward.
std::size_t count_letters(std::string_view text) {
  std::size_t n = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (unicode::is_alphabetic(unicode::next_scalar(text, pos))) ++n;
  }
  return n;
}

// The assembled text with the full-audio text's tail after the last shared
// content word: the assembly lost or misheard its ending and the full-audio
// pass heard it.
std::optional<std::string> splice_tail(std::string_view assembled, std::string_view full_audio, std::size_t a,
                                       float d) {
  // The anchor is the second-to-last content word, because the last one is presumed misheard and
  // may not occur in the full-audio text. Two content words are therefore the minimum.
  std::vector<std::string> content = normalized_word_tokens(assembled);
  std::erase_if(content, [](const std::string& t) { return is_english_light_function_word(t); });
  if (content.size() < 2) return std::nullopt;
  const std::string& anchor = content[content.size() - 2];

  const std::vector<WordPair> pairs = normalized_word_pairs(full_audio);
  std::size_t i = pairs.size();
  // Searches backwards so that a repeated anchor matches at its last occurrence; an earlier match
  // would append a passage the assembled text may already hold.
  for (std::size_t k = pairs.size(); k-- > 0;) {
    if (pairs[k].normalized == anchor) {
      i = k;
      break;
    }
  }
  if (i == pairs.size()) return std::nullopt;

  // The first content word after the anchor is the assembled text's last
  // (misheard) word, already present: skip it, then the light words after it.
  ++i;
  while (i < pairs.size() && is_english_light_function_word(pairs[i].normalized)) ++i;
  if (i == pairs.size()) return std::nullopt;
  ++i;
  while (i < pairs.size() && is_english_light_function_word(pairs[i].normalized)) ++i;
  if (i == pairs.size()) return std::nullopt;

  // The tail is cut from the whitespace-split words, not the normalised ones, so it keeps its
  // spelling and punctuation. The views point into valid_full, which must outlive the join below.
  const std::string valid_full = unicode::to_valid_utf8(full_audio);
  const std::vector<std::string_view> raw = unicode::split_white_space(valid_full);
  const std::vector<std::string_view> tail(raw.begin() + static_cast<std::ptrdiff_t>(pairs[i].word_index), raw.end());
  if (tail.size() < 3) return std::nullopt;

  const std::string valid_assembled = unicode::to_valid_utf8(assembled);
  std::string_view head = valid_assembled;
  // Strips trailing white space so that exactly one space joins the two parts.
  while (!head.empty()) {
    std::size_t prev = head.size();
    if (!unicode::is_white_space(unicode::previous_scalar(head, prev))) break;
    head.remove_suffix(head.size() - prev);
  }
  std::string spliced(head);
  spliced += ' ';
  spliced += unicode::join_words(tail);

  // The result is judged afresh because it is longer than the assembled text: it must gain three
  // words, still fit the duration, and not repeat a phrase across the seam.
  const std::size_t words = word_count(spliced);
  if (words < a + 3 || !plausible_rate(words, d) || !is_viable_preview_rescue_candidate(spliced) ||
      has_adjacent_repeated_phrase(spliced)) {
    return std::nullopt;
  }
  return spliced;
}

}  // namespace

// Combines two kinds of evidence: too few words for the time, overall or in the last chunk, and
// damage visible in the text itself. The time limits at the end decide which evidence counts for
// which length.
bool should_attempt_english_full_audio_recovery(std::string_view language, std::string_view assembled,
                                                std::size_t sample_count, const ChunkTailFigures& tail) {
  if (language != "en" && !language.starts_with("en-")) return false;
  const float t = duration_secs(sample_count);
  const float wps = static_cast<float>(word_count(assembled)) / std::max(t, 0.1f);
  const float f = static_cast<float>(tail.final_chunk_samples) / static_cast<float>(SAMPLE_RATE_HZ);
  const float fw = static_cast<float>(tail.final_chunk_words);
  const bool short_tail = f >= 1.0f && f <= 4.5f && fw < 2.0f && wps <= 2.2f;
  const bool sparse_with_empty = wps <= 1.2f && tail.empty_background_chunks != 0;
  bool tail_rule = false;
  // A last chunk of 4 s or more that is nearly wordless: one word in 6 s gives 0.17 and qualifies,
  // one word in 5 s gives 0.2 and does not.
  if (f >= 4.0f && fw / std::max(f, 0.1f) <= 0.18f) {
    tail_rule = short_tail || wps <= 1.8f || (tail.final_chunk_words == 0 && f >= 2.0f && wps <= 2.3f);
  } else if (tail.final_chunk_words != 0) {
    tail_rule = short_tail;
  } else if (f >= 2.0f) {
    // Reached only by an empty last chunk of 2 s to just under 4 s, since longer empty ones took
    // the first branch.
    tail_rule = short_tail || wps <= 2.3f;
  } else {
    tail_rule = short_tail;
  }
  // Sparse text with an empty background chunk counts only from 6 to 35 s. The tail rule also
  // holds beyond that, through the next line.
  if ((sparse_with_empty || tail_rule) && t >= 6.0f && t <= 35.0f) return true;
  if (t >= 30.0f && tail_rule) return true;
  // The detectors read the whole text: asked only for recordings long
  // enough for their artefacts to matter.
  if (t >= 12.0f && (has_stranded_english_modal_determiner(assembled) || has_orphan_english_word_fragment(assembled) ||
                     has_english_stutter_fragment_before_gerund(assembled))) {
    return true;
  }
  return t >= 24.0f && has_stranded_english_sentence_tail(assembled);
}

// Returns the full-audio text whole when it shows a specific improvement and passes the common
// checks, otherwise tries to graft only its ending, otherwise returns nothing so that the
// assembled text stands.
std::optional<std::string> full_audio_recovery_candidate(std::string_view assembled, std::string_view full_audio,
                                                         std::size_t sample_count) {
  const std::size_t a = word_count(assembled);
  const std::size_t b = word_count(full_audio);
  const float fa = static_cast<float>(a);
  const float fb = static_cast<float>(b);
  const float d = duration_secs(sample_count);
  const float cov = normalized_lcs_coverage(assembled, full_audio);
  const bool keeps_last = preserves_last_content_token(assembled, full_audio);

  const bool tail = has_stranded_english_sentence_tail(assembled);
  const bool modal = has_stranded_english_modal_determiner(assembled);
  const bool orphan = has_orphan_english_word_fragment(assembled);
  const bool stutter = has_english_stutter_fragment_before_gerund(assembled);
  const bool assembled_repeats = has_adjacent_repeated_phrase(assembled);
  const bool full_repeats = has_adjacent_repeated_phrase(full_audio);

  // Both limits must hold: from 10 words, 14 is enough, but from 30 words 34 is not, as 36 are
  // needed. Longer texts with a smaller gain can still pass through coverage_ok.
  const bool growth = b >= a + 4 && fb >= 1.2f * fa;
  const bool coverage_ok = d >= 24.0f && b >= a + 4 && cov >= 0.72f && (tail || keeps_last);

  bool modal_fixed = false;
  bool orphan_fixed = false;
  bool stutter_fixed = false;
  if (d >= 12.0f) {
    modal_fixed = modal && !has_stranded_english_modal_determiner(full_audio) && a <= b && b <= a + 8 &&
                  cov >= 0.94f && keeps_last;
    orphan_fixed = orphan && !has_orphan_english_word_fragment(full_audio) && a <= b && b <= a + 8 && cov >= 0.90f;
    // Unlike the two repairs above, this one may come out up to four words shorter, since removing
    // a stutter removes words.
    stutter_fixed = stutter && !has_english_stutter_fragment_before_gerund(full_audio) && b <= a + 8 &&
                    a <= b + 4 && cov >= 0.88f;
  }
  // Dropping a loop shortens the text, but not without limit: 20 words may become 14, while 10 may
  // not become 4, which is under 65 percent.
  const bool repeat_fixed = assembled_repeats && !full_repeats && a <= b + 6 && fb >= 0.65f * fa;

  bool plural_fixed = false;
  bool confusion_fixed = false;
  // Last-word repairs are compared only when the lengths differ by at most one word. The counts
  // are unsigned, so the test adds to b; a - 1 would wrap when a is zero.
  if (b + 1 >= a && b <= a + 1) {
    plural_fixed = cov >= 0.95f && has_terminal_english_linking_plural_artifact(assembled) &&
                   !has_terminal_english_linking_plural_artifact(full_audio);
    confusion_fixed = cov >= 0.90f && has_terminal_english_linking_confusion_artifact(assembled) &&
                      !has_terminal_english_linking_confusion_artifact(full_audio);
  }

  // On a long recording the full-audio pass must keep the assembly's last
  // content word, unless it repaired a fragment or the assembly ended on a
  // stranded preposition.
  bool guard = true;
  if (!tail && d >= 24.0f && !orphan_fixed && !stutter_fixed) guard = keeps_last;

  const bool improved =
      growth || coverage_ok || modal_fixed || plural_fixed || confusion_fixed || stutter_fixed || repeat_fixed || orphan_fixed;
  if (improved && plausible_rate(b, d) && guard && is_viable_preview_rescue_candidate(full_audio) && !full_repeats) {
    return std::string(full_audio);
  }

  // The texts largely agree but end differently, so the assembled beginning is kept and only the
  // ending is borrowed.
  if (d >= 24.0f && b >= a + 4 && cov >= 0.90f && !keeps_last) return splice_tail(assembled, full_audio, a, d);
  return std::nullopt;
}

// The length test uses the whole recording, so a short piece of a long one is dithered too.
// Samples that do not qualify come back unchanged.
std::vector<float> maybe_apply_french_micro_dither(std::vector<float> samples, std::string_view language,
                                                   std::size_t total_sample_count) {
  if (!is_french(language) || duration_secs(total_sample_count) < 20.0f) return samples;
  // A fixed-seed linear congruential generator: the same recording always
  // decodes the same way.
  std::uint32_t state = 0x9E3779B9u;
  constexpr float SCALE = 1.0f / 4294967296.0f;
  constexpr float AMPLITUDE = 0.000001f;
  std::vector<float> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Unsigned overflow is the modulus of the generator here. The state maps to 0 to 1 and then to
    // an offset of at most one millionth either way; a state of 2147483648 gives 0.5 and no
    // offset.
    state = state * 1664525u + 1013904223u;
    const float u = static_cast<float>(state) * SCALE;
    out[i] = std::clamp(samples[i] + (2.0f * u - 1.0f) * AMPLITUDE, -1.0f, 1.0f);
  }
  return out;
}

// Rejects on a fatal signal first, then compares lengths. Local English contamination is not
// fatal, but it leads to a comparison of scores.
bool should_accept_french_full_retry(const RecoveryTextChecks& checks, std::string_view fallback_text,
                                     std::string_view retry_text, std::string_view language,
                                     float recording_duration_secs) {
  if (unicode::trim_white_space(unicode::to_valid_utf8(retry_text)).empty() ||
      !is_viable_final_recovery_candidate(retry_text)) {
    return false;
  }
  const FirstPassAssessment assessment = checks.assess_first_pass(retry_text, language, recording_duration_secs);
  for (const FirstPassSignal fatal :
       {FirstPassSignal::EmptyOrTinyOutput, FirstPassSignal::AdjacentRepetitionLoop, FirstPassSignal::BoundaryArtifactTail,
        FirstPassSignal::FrenchLanguageDrift, FirstPassSignal::FrenchCatastrophicLowWordRate}) {
    if (assessment.has(fatal)) return false;
  }
  const std::size_t retry_words = word_count(retry_text);
  const std::size_t fallback_words = word_count(fallback_text);
  if (assessment.has(FirstPassSignal::FrenchLocalEnglishContamination)) {
    // Still contaminated: worth it only when clearly less so than the pieces.
    const std::uint32_t f = checks.french_local_english_contamination_score(fallback_text);
    const std::uint32_t r = checks.french_local_english_contamination_score(retry_text);
    // The score must fall by at least two: from 5, a retry at 3 passes and one at 4 does not.
    // Adding to r avoids an unsigned subtraction that could wrap.
    if (f < 2 || r + 2 > f) return false;
    if (has_adjacent_repeated_phrase(retry_text)) return false;
    // A less contaminated retry may lose up to three words; one without contamination, below, may
    // lose none.
    return retry_words + 3 >= fallback_words;
  }
  return retry_words >= fallback_words;
}

// The variable is read anew on each call. Only the listed spellings switch it on, so "True" or
// "ON" leaves it off, as does an unset or invalid value.
bool parakeet_assessment_router_enabled() {
  const char* raw = std::getenv("BRINDLOW_ENABLE_PARAKEET_ASSESSMENT_ROUTER");
  if (raw == nullptr || !unicode::is_valid_utf8(raw)) return false;
  const std::string_view value = unicode::trim_white_space(raw);
  return value == "1" || value == "on" || value == "yes" || value == "true" || value == "TRUE";
}

bool should_attempt_parakeet_assessment_fallback(std::string_view language, float first_pass_score) {
  return is_french(language) && parakeet_assessment_router_enabled() && first_pass_score >= 1.0f;
}

// A higher score is worse. After the viability check one reason suffices: a cured repetition
// losing at most six words, a score lower by more than 0.2, or clear growth. Growth counts even if
// the score did not improve: 20 words need 24, and 40 need 46.
bool should_accept_parakeet_assessment_fallback(std::string_view current_text, std::string_view fallback_text,
                                                float current_score, float fallback_score) {
  if (unicode::trim_white_space(unicode::to_valid_utf8(fallback_text)).empty() ||
      !is_viable_final_recovery_candidate(fallback_text)) {
    return false;
  }
  const std::size_t i = word_count(current_text);
  const std::size_t j = word_count(fallback_text);
  if (has_adjacent_repeated_phrase(current_text) && !has_adjacent_repeated_phrase(fallback_text) && j + 6 >= i) {
    return true;
  }
  if (current_score - fallback_score > 0.2f) return true;
  return j >= i + 4 && static_cast<float>(j) >= 1.15f * static_cast<float>(i);
}

bool is_viable_preview_rescue_candidate(std::string_view text) {
  const std::string valid = unicode::to_valid_utf8(text);
  const std::string_view trimmed = unicode::trim_white_space(valid);
  if (trimmed.empty() || word_count(trimmed) < 4) return false;
  return count_letters(trimmed) >= 12;
}

// Looser than the preview check so that short utterances survive; the one required letter turns
// away text made of digits or punctuation alone.
bool is_viable_final_recovery_candidate(std::string_view text) {
  const std::string valid = unicode::to_valid_utf8(text);
  return word_count(valid) >= 3 && count_letters(valid) >= 1;
}

FrenchFallbackProfile french_fallback_profile(float recording_duration_secs) {
  // Not monotonic on purpose: 30 to 45 s recordings decode best in the
  // longest chunks.
  if (recording_duration_secs >= 60.0f) return {"long_fr_chunk16_silence300", 256000, 4800};
  if (recording_duration_secs >= 45.0f) return {"fallback_fr_chunk14_silence500", 224000, 8000};
  if (recording_duration_secs >= 30.0f) return {"extended_fr_chunk18_silence300", 288000, 4800};
  if (recording_duration_secs >= 21.0f) return {"mid_fr_chunk12_silence500", 192000, 8000};
  return {"short_fr_chunk9_silence300", 144000, 4800};
}

bool should_use_french_vadaware_fallback(std::string_view language, float recording_duration_secs) {
  return is_french(language) && recording_duration_secs >= 18.0f;
}

}  // namespace brindlow::text::parakeet_text::recovery
