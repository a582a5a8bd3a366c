// Ordinary sentences nobody on the team wrote (the translated messages of the
// programs Debian installs, gathered by tools/make_text_corpus.py) through the
// whole rule road of a new user's dictation: the finalisation, then the
// filler, punctuation and dictionary stages with the default settings. The
// rules may write number words as digits, remove the language's fillers,
// respell a term or change a letter's case; any other word lost or gained is
// a fault, and the test lists every sentence it happened to.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/text/unicode.h"
#include "processing/post_processing_rules.h"
#include "runtime/parakeet_text/finalize.h"
#include "runtime/parakeet_text/numbers.h"
#include "runtime/parakeet_text/text_vocabulary.h"
#include "support/build_paths.h"

namespace brindlow::processing::post_processing {
namespace {

namespace pt = runtime::parakeet_text;

std::vector<std::string> read_corpus(const std::string& language) {
  const std::string path = std::string(BRINDLOW_SOURCE_DIR) + "/tests/processing/corpus/" + language + ".txt";
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string through_the_road(const std::string& sentence, const std::string& language) {
  std::string text = pt::finalize_parakeet_text_with_profile(sentence, language);
  text = remove_fillers(text, language);
  text = repair_punctuation(text, std::nullopt, {});
  return apply_dictionary(text, nullptr);
}

bool is_number(std::string_view token) {
  if (token.empty()) return false;
  if (std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  return pt::number_word_value(token, true).has_value() || token == "point";
}

// The letters and digits a text says, lower-cased, with what the intended
// rules may change evened out: a run of numbers in words or digits counts as
// one number, the language's fillers and the spoken "dot" of an address count
// as nothing, and a doubled word that cannot stand twice (a typing slip in
// the source: "of the the lines") counts once. Word breaks are not compared, so a term joined or split by the
// dictionary ("git hub", "GitHub") reads the same.
std::string what_it_says(std::string_view text, pt::TextLanguage language) {
  std::string out;
  std::string previous;
  bool in_number = false;
  for (const auto word : text::split_white_space(text)) {
    std::string token;
    for (std::size_t pos = 0; pos < word.size();) {
      const std::size_t begin = pos;
      if (text::is_alphanumeric(text::next_scalar(word, pos))) token.append(word.substr(begin, pos - begin));
    }
    token = text::to_lower_full(token);
    if (token.empty() || token == "dot" || pt::is_hesitation(token, language)) continue;
    if (is_number(token)) {
      if (!in_number) out += "#";
      in_number = true;
      continue;
    }
    in_number = false;
    if (token == previous && pt::cannot_repeat(token, language)) continue;
    out += token;
    out += ' ';
    previous = token;
  }
  return out;
}

struct Language {
  const char* code;
  pt::TextLanguage language;
};

TEST(TextRoadCorpus, EverySentenceKeepsItsWords) {
  const Language languages[] = {{"en", pt::TextLanguage::English},
                                {"fr", pt::TextLanguage::French},
                                {"es", pt::TextLanguage::Spanish},
                                {"pt", pt::TextLanguage::Portuguese}};
  for (const auto& [code, language] : languages) {
    const auto sentences = read_corpus(code);
    // The fixture is committed; a missing or truncated one is a fault too.
    ASSERT_GE(sentences.size(), 1000u) << code;
    std::string offending;
    std::size_t faults = 0;
    for (const auto& sentence : sentences) {
      const std::string out = through_the_road(sentence, code);
      // Spaces are not what is compared: "git hub" and "GitHub" say the same.
      auto said = what_it_says(sentence, language);
      auto kept = what_it_says(out, language);
      std::erase(said, ' ');
      std::erase(kept, ' ');
      if (said == kept) continue;
      ++faults;
      offending += "\n  " + sentence + "\n    -> " + out;
    }
    EXPECT_EQ(faults, 0u) << code << ": " << faults << " of " << sentences.size()
                          << " sentences lost or gained a word:" << offending;
    std::cout << "[ corpus   ] " << code << ": " << sentences.size() << " sentences, " << faults << " changed\n";
  }
}

// The guard itself: a lost word, a gained word and a changed word are seen;
// the intended changes are not.
TEST(TextRoadCorpus, TheComparisonSeesWhatMatters) {
  const auto en = pt::TextLanguage::English;
  EXPECT_NE(what_it_says("I mean it.", en), what_it_says("It.", en));
  EXPECT_NE(what_it_says("Tenho um carro.", pt::TextLanguage::Portuguese),
            what_it_says("Tenho carro.", pt::TextLanguage::Portuguese));
  EXPECT_NE(what_it_says("Press m to mute.", en), what_it_says("Press to mute.", en));
  EXPECT_EQ(what_it_says("Wait twenty five minutes.", en), what_it_says("Wait 25 minutes.", en));
  EXPECT_EQ(what_it_says("Um, I think so.", en), what_it_says("I think so.", en));
}

}  // namespace
}  // namespace brindlow::processing::post_processing
