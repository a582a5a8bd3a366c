#include "text/parakeet_text/numbers.h"

#include <utility>

#include "common/unicode.h"
#include "text/parakeet_text/numbers_impl.h"

namespace brindlow::text::parakeet_text {
namespace {

// The words of the output, joined by single spaces as they come.
class WordWriter {
 public:
  explicit WordWriter(std::size_t capacity) { out_.reserve(capacity); }
  void add(std::string_view leading, std::string_view core, std::string_view trailing) {
    if (!out_.empty()) out_.push_back(' ');
    out_.append(leading);
    out_.append(core);
    out_.append(trailing);
  }
  void add(std::string_view word) { add({}, word, {}); }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

}  // namespace

bool is_numeral(std::string_view word) {
  const auto core = unicode::word_core(word);
  bool digit = false;
  for (std::size_t pos = 0; pos < core.size();) {
    const char32_t c = unicode::next_scalar(core, pos);
    if (unicode::is_numeric(c))
      digit = true;
    else if (c != U'.' && c != U',' && c != U':' && c != U'/' && c != U'-')
      return false;
  }
  return digit;
}

std::string convert_spoken_numbers(std::string_view input) {
  using namespace number_rules;
  const Words words = unicode::split_white_space(input);
  const Scan scan(words);
  WordWriter tokens(input.size() + 16);
  LastReading last;
  std::size_t i = 0;
  while (i < words.size()) {
    const auto run = scan.run(i);
    std::optional<Token> token = try_date(scan, i);
    // Every other rule starts at a number word or a digit word; most words
    // are neither.
    if (!token && !scan.number_or_digit(i)) {
      tokens.add(words[i]);
      ++i;
      continue;
    }
    if (!token) token = try_twelve_hour(run, i);
    if (!token) token = try_time_or_year(scan, i, last);
    if (!token) {
      // A run of number words too long to be one number gives no sequence
      // here; its last words are still read when the walk reaches them. This
      // bounds the work per word: walking every long run from each of its
      // words made the pass quadratic.
      const auto walk = scan.number_words(i) <= MAX_NUMBER_WORDS ? walk_number_sequence(run, i) : std::nullopt;
      if (walk && walk->overflow) {
        // Too large to write as digits: the whole run stays as spoken.
        for (std::size_t k = 0; k < walk->parsed.count; ++k) tokens.add(words[i + k]);
        i += walk->parsed.count;
        continue;
      }
      const bool cardinal = walk && is_cardinal_run(run, i, walk->parsed.count);
      if (cardinal) token = try_decimal(scan, i, walk->parsed);
      if (!token) token = try_digit_string(scan, i);
      if (!token && cardinal) token = try_count_across_and(run, i, walk->parsed);
      if (!token && cardinal) token = try_count_range(run, i, walk->parsed);
      if (!token && walk) {
        if (cardinal) {
          token = try_count_before_unit(run, i, walk->parsed);
        } else if (try_count_before_unit(run, i, walk->parsed)) {
          // Keep the whole list before the unit as spoken, so that its tail
          // is not taken for the count instead ("two three times").
          for (std::size_t k = 0; k < walk->parsed.count; ++k) tokens.add(words[i + k]);
          i += walk->parsed.count;
          continue;
        }
      }
    }
    if (token) {
      // Only the words' cores make up the token; the punctuation before the
      // first word and after the last one is the sentence's own and stays.
      const auto last_word = i + token->consumed - 1;
      tokens.add(scan.affixes(i).leading, token->text, scan.affixes(last_word).trailing);
      i += token->consumed;
      last = {token->reading, i};
    } else {
      tokens.add(words[i]);
      ++i;
    }
  }
  return tokens.take();
}

}  // namespace brindlow::text::parakeet_text
