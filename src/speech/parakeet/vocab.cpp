/*
 * Builds the id-to-token list from text lines and checks the layout of such a list.
 * Vocabulary::parse cuts the text into lines, checks their encoding and feeds them to a Parser,
 * which gathers tokens by id until finish lays them out as a dense list; the first error ends the
 * parse. Loading does not run validate_parakeet_tdt_layout, so a caller that needs that layout
 * calls it on the finished list.
 */
#include "speech/parakeet/vocab.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "common/os_error.h"

namespace brindlow::speech::parakeet::vocab {
namespace {

constexpr std::string_view WORD_BOUNDARY = "\xE2\x96\x81";  // ▁

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects code points written in more bytes than needed, those above U+10FFFF and surrogates.
    // The bytes C0 80, for example, decode to 0 with len 2 and fail the first test.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

// Unsigned decimal with an optional leading "+"; the reasons are the ones
// the messages show.
Outcome<std::uint64_t> parse_id(std::string_view text) {
  if (text.empty()) return Error::config("Invalid token ID in vocab: cannot parse integer from empty string");
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return Error::config("Invalid token ID in vocab: invalid digit found in string");
  std::uint64_t value = 0;
  bool overflow = false;
  for (char c : digits) {
    if (c < '0' || c > '9') return Error::config("Invalid token ID in vocab: invalid digit found in string");
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned arithmetic would wrap silently. After
    // 1844674407370955161 a final 5 still fits, being exactly UINT64_MAX, and a 6 does not. The
    // loop runs on after an overflow so that a later non-digit is reported as an invalid digit
    // instead.
    if (value > (UINT64_MAX - d) / 10) overflow = true;
    if (!overflow) value = value * 10 + d;
  }
  if (overflow) return Error::config("Invalid token ID in vocab: number too large to fit in target type");
  return value;
}

struct Parser {
  std::map<std::uint64_t, std::string> entries;
  std::uint64_t lines = 0;

  Outcome<void> line(std::string_view text) {
    // Counts skipped lines too, because finish measures the largest id against this total.
    ++lines;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const std::size_t first = text.find(' ');
    // Lines without exactly one space are skipped without an error; only a line of the right shape
    // can fail, through its id.
    if (first == std::string_view::npos) return {};
    if (text.find(' ', first + 1) != std::string_view::npos) return {};
    auto id = parse_id(text.substr(first + 1));
    if (id.is_err()) return std::move(id).take_error();
    // When an id occurs twice, the later line wins.
    entries[*id] = std::string(text.substr(0, first));
    return {};
  }

  Outcome<Vocabulary> finish() {
    Vocabulary vocab;
    if (entries.empty()) return vocab;
    const std::uint64_t largest = entries.rbegin()->first;
    // Checked before the resize, which is what allocates by the largest id. A file of 3 lines may
    // use ids up to 65538; 65539 is refused.
    if (largest >= lines + MAX_ID_BEYOND_LINES) {
      return Error::config("Invalid token ID in vocab: " + std::to_string(largest) + " is far beyond the " +
                           std::to_string(lines) + " lines of the file");
    }
    vocab.id_to_token.resize(static_cast<std::size_t>(largest) + 1);
    for (auto& [id, token] : entries) vocab.id_to_token[static_cast<std::size_t>(id)] = std::move(token);
    return vocab;
  }
};

}  // namespace

Outcome<Vocabulary> Vocabulary::parse(std::string_view text) {
  Parser parser;
  std::size_t start = 0;
  // A final newline adds no empty line: for "a 0\n" start becomes 4, the size of the text, and the
  // loop ends after one line.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!valid_utf8(line)) return Error::config("Failed to read vocab file: stream did not contain valid UTF-8");
    if (auto r = parser.line(line); r.is_err()) return std::move(r).take_error();
    start = end + 1;
  }
  return parser.finish();
}

Outcome<Vocabulary> Vocabulary::from_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error::config(std::string("Failed to open vocab file: ") + os_error_message(errno));
  // A vocabulary is a few hundred kilobytes at most: read whole, parsed once.
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return Error::config(std::string("Failed to read vocab file: ") + os_error_message(errno));
  return parse(text);
}

Outcome<void> Vocabulary::validate_parakeet_tdt_layout(const std::vector<std::string>& id_to_token) {
  if (id_to_token.empty()) return Error::config("TDT vocabulary is empty");
  const std::string& last = id_to_token.back();
  if (last != "<blk>" && last != "<blank>") {
    return Error::config("TDT blank token must be the final vocab entry, got '" + last + "' at id " +
                         std::to_string(id_to_token.size() - 1));
  }
  // One piece that begins with the marker is enough, and the bare marker counts as well.
  for (const auto& token : id_to_token) {
    if (token.size() > 2 && token.compare(0, WORD_BOUNDARY.size(), WORD_BOUNDARY) == 0) return {};
  }
  return Error::config("TDT vocabulary has no SentencePiece word-boundary tokens");
}

}  // namespace brindlow::speech::parakeet::vocab
