/*
 * Turns token ids and their frame positions into timed text in three stages: pieces, then words,
 * then sentences. Each stage takes the output of the one before, in time order. The leading space
 * that pieces_from_tokens leaves on a piece is what tells group_by_words that a new word begins,
 * and the punctuation it splits off is attached again by format_sentence when group_by_sentences
 * builds its text.
 */
#include "speech/parakeet/timestamps.h"

#include <string_view>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace brindlow::speech::parakeet::timestamps {
namespace {

constexpr std::string_view WORD_BOUNDARY = "\xE2\x96\x81";  // ▁

bool is_ascii_punctuation(UChar32 c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

bool is_alphabetic(UChar32 c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

bool is_white_space(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

// Code points of s; bytes that are not UTF-8 come back as U+FFFD.
std::vector<std::pair<UChar32, std::size_t>> code_points(std::string_view s) {
  std::vector<std::pair<UChar32, std::size_t>> out;
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    const int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(s.data(), i, n, c);
    // The second value is the byte offset where the code point starts, so callers can cut the
    // original string with it.
    out.emplace_back(c < 0 ? 0xFFFD : c, static_cast<std::size_t>(at));
  }
  return out;
}

std::string_view trim_start_white_space(std::string_view s) {
  for (auto [c, at] : code_points(s)) {
    if (!is_white_space(c)) return s.substr(at);
  }
  return {};
}

bool is_blank_text(std::string_view s) { return trim_start_white_space(s).empty(); }

std::string replace_word_boundaries(const std::string& token) {
  std::string out;
  out.reserve(token.size());
  for (std::size_t i = 0; i < token.size();) {
    // Near the end of the token compare sees fewer bytes than the marker and reports a difference,
    // so it never reads past the end.
    if (token.compare(i, WORD_BOUNDARY.size(), WORD_BOUNDARY) == 0) {
      out += ' ';
      i += WORD_BOUNDARY.size();
    } else {
      out += token[i++];
    }
  }
  return out;
}

bool only_ascii_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "page" + "3" reads as "page 3", "a" + "3" as "a 3"; a lone letter such as
// "B" + "3" is a name ("B3") and stays attached.
bool needs_space_before_digits(std::string_view kept) {
  auto points = code_points(kept);
  std::size_t run = 0;
  UChar32 only = 0;
  for (auto it = points.rbegin(); it != points.rend() && is_alphabetic(it->first); ++it) {
    // Walking backwards, this ends up as the first letter of the run, and is consulted only when
    // the run is that one letter.
    only = it->first;
    ++run;
  }
  return run >= 2 || (run == 1 && only == 'a');
}

}  // namespace

float frame_time(std::size_t frame) {
  return (static_cast<float>(frame) * static_cast<float>(SAMPLES_PER_ENCODER_FRAME)) / static_cast<float>(SAMPLE_RATE);
}

std::vector<TimedToken> pieces_from_tokens(const std::vector<std::size_t>& tokens,
                                           const std::vector<std::size_t>& frames,
                                           const std::vector<std::size_t>& durations,
                                           const std::vector<std::string>& id_to_token) {
  std::vector<TimedToken> pieces;
  std::string kept;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::size_t id = tokens[i];
    if (id >= id_to_token.size()) continue;
    const std::size_t frame = i < frames.size() ? frames[i] : 0;
    const float start = frame_time(frame);
    float end = 0;
    // A nonzero duration decides the end; otherwise the next token's frame does, even if that
    // token is dropped later; the last resort is one frame. For frame 10 (0.80 s), duration 3 ends
    // at 1.04 s, while duration 0 with the next token at frame 12 ends at 0.96 s.
    if (i < durations.size() && durations[i] != 0) end = frame_time(frame + durations[i]);
    else if (i + 1 < tokens.size() && i + 1 < frames.size()) end = frame_time(frames[i + 1]);
    else end = start + frame_time(1);

    const std::string& entry = id_to_token[id];
    std::string piece = replace_word_boundaries(entry);
    // Digits that follow digits stay together: after "page 3" the text no longer ends in a letter,
    // so a "4" is added without a space and reads "page 34".
    if (!kept.empty() && (piece.empty() || piece.front() != ' ') && only_ascii_digits(piece) &&
        needs_space_before_digits(kept)) {
      piece.insert(piece.begin(), ' ');
    }
    // Tested on the raw entry and before kept grows, so a special token between a word and a
    // number does not hide the word from the digit rule.
    if (!entry.empty() && entry.front() == '<' && entry.back() == '>') continue;
    // Has to come before the push below, which moves piece away.
    kept += piece;
    pieces.push_back({std::move(piece), start, end});
  }
  return pieces;
}

std::vector<TimedToken> group_by_words(const std::vector<TimedToken>& pieces) {
  std::vector<TimedToken> words;
  TimedToken current;
  // Does nothing while no text has been gathered, so callers need not check. The reset matters
  // because a moved-from string has no guaranteed content, and later code tests current.text for
  // emptiness.
  auto end_current = [&](float end) {
    if (current.text.empty()) return;
    current.end = end;
    words.push_back(std::move(current));
    current = TimedToken{};
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const TimedToken& piece = pieces[i];
    // A word ends where its last piece ends, not where the next one starts, so a pause between
    // them belongs to neither.
    const float previous_end = i > 0 ? pieces[i - 1].end : piece.end;
    if (is_blank_text(piece.text)) {
      end_current(previous_end);
      continue;
    }
    std::string_view text = piece.text;
    const bool starts_word = text.front() == ' ' || text.compare(0, WORD_BOUNDARY.size(), WORD_BOUNDARY) == 0;
    std::string_view core = text;
    while (core.compare(0, WORD_BOUNDARY.size(), WORD_BOUNDARY) == 0) core.remove_prefix(WORD_BOUNDARY.size());
    core = trim_start_white_space(core);
    const char first = core.empty() ? '\0' : core.front();
    const bool apostrophe_or_hyphen = first == '\'' || first == '-';
    bool has_word_char = false;
    for (auto [c, at] : code_points(text)) {
      if (!is_ascii_punctuation(c)) {
        has_word_char = true;
        break;
      }
    }
    // A piece without a leading space joins the word if it has a character other than ASCII
    // punctuation; an apostrophe or hyphen joins even after a space, so " don" and " 't" become
    // "don't". A bare "," or "." becomes a word of its own.
    const bool continues =
        i > 0 && ((starts_word && apostrophe_or_hyphen) || (!starts_word && (has_word_char || apostrophe_or_hyphen)));
    if (continues) {
      // Happens after a blank piece has closed the word: the text begins anew here and needs its
      // own start time.
      if (current.text.empty()) current.start = piece.start;
    } else {
      end_current(previous_end);
      current.start = piece.start;
    }
    current.text += core;
  }
  if (!pieces.empty()) end_current(pieces.back().end);
  return words;
}

std::string format_sentence(const std::vector<TimedToken>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i].text;
    const bool glue = w.size() == 1 && std::string_view("!),.:;?").find(w[0]) != std::string_view::npos;
    if (i > 0 && !glue) text += ' ';
    text += w;
  }
  return text;
}

std::vector<TimedToken> group_by_sentences(const std::vector<TimedToken>& words) {
  std::vector<TimedToken> sentences;
  std::vector<TimedToken> current;
  auto close = [&] {
    if (current.empty()) return;
    std::string text = format_sentence(current);
    if (!text.empty()) sentences.push_back({std::move(text), current.front().start, current.back().end});
    current.clear();
  };
  for (const auto& word : words) {
    current.push_back(word);
    if (word.text.find_first_of(".?!") != std::string::npos) close();
  }
  // Words after the last closing mark still form a final sentence.
  close();
  return sentences;
}

}  // namespace brindlow::speech::parakeet::timestamps
