/*
 * Feeds text tables to the vocabulary parser, the TDT layout check and the tokenizer definition
 * parser, and compares the tokens or the error text they give back. A vocabulary becomes a list in
 * which a token's index is its id, and the layout check works on such a list. Each call answers a
 * result object, so the tests assert success or failure before they read the value or the error.
 * Success rows pin whole lists, while failure rows pin the exact message or its beginning.
 */
#include <gtest/gtest.h>

#include "speech/parakeet/tokenizer.h"
#include "speech/parakeet/vocab.h"
#include "support/temp_dir.h"

namespace brindlow::speech::parakeet::vocab {
namespace {

// The three UTF-8 bytes of U+2581, which SentencePiece puts before a word. It is joined with +
// because a hex escape takes in every hex digit after it: "\x81a" would not be the marker followed
// by an a.
const std::string W = "\xE2\x96\x81";  // ▁

TEST(ParakeetVocab, ParsesEntriesAndSkipsOtherLines) {
  struct Case {
    std::string text;
    // The token expected at each id. An id that no line names holds an empty string, so the first
    // row has a gap at 1.
    std::vector<std::string> tokens;
  } cases[] = {
      {W + "a 0\n<blk> 2\n", {W + "a", "", "<blk>"}},
      {W + "the  5\n" + W + "the +5\n", {"", "", "", "", "", W + "the"}},
      {"x 1\ny 1\nz 0\n", {"z", "y"}},                  // a later line replaces
      {"\nlonely\na b c\nk 0 \nq 0\r\n", {"q"}},        // empty, one part, three parts; CRLF
      {"", {}},
  };
  // An id may carry a plus sign: "+5" lands at index 5 and leaves five empty strings before it.
  // The line "a b c" is passed over instead of failing on "c" as an id, and "q 0" ending in CRLF
  // still reads as id 0.
  for (const auto& c : cases) {
    auto v = Vocabulary::parse(c.text);
    ASSERT_TRUE(v.is_ok()) << c.text << ": " << v.error().text();
    EXPECT_EQ(v->id_to_token, c.tokens) << c.text;
  }
}

// A line with one space has two parts, so an empty second part is an error and not a skipped line.
// 18446744073709551616 is 2^64 and overflows, while one less fits the type and is refused for
// lying far beyond the line count. Without that bound the list would have to grow to hold such an
// id. Bytes that are not UTF-8 fail the whole text, though the id beside them is good.
TEST(ParakeetVocab, BadIdsFailWithTheParserReason) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"a \n", "Config error: Invalid token ID in vocab: cannot parse integer from empty string"},
      {"a -1\n", "Config error: Invalid token ID in vocab: invalid digit found in string"},
      {"a +\n", "Config error: Invalid token ID in vocab: invalid digit found in string"},
      {"a 1x\n", "Config error: Invalid token ID in vocab: invalid digit found in string"},
      {"a 18446744073709551616\n", "Config error: Invalid token ID in vocab: number too large to fit in target type"},
      {"a 18446744073709551615\n",
       "Config error: Invalid token ID in vocab: 18446744073709551615 is far beyond the 1 lines of the file"},
      {"a \xFF\xFE 1\n", "Config error: Failed to read vocab file: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    auto v = Vocabulary::parse(c.text);
    ASSERT_TRUE(v.is_err()) << c.text;
    EXPECT_EQ(v.error().text(), c.message);
  }
  // Sparse ids within reach of the line count are still accepted.
  auto sparse = Vocabulary::parse("a 0\nb 60000\n");
  ASSERT_TRUE(sparse.is_ok());
  // The size is the highest id plus one, not the number of lines: two lines give 60001 entries.
  EXPECT_EQ(sparse->size(), 60001u);
}

TEST(ParakeetVocab, FileReadingMatchesTheTextParse) {
  brindlow::testing::TempDir dir;
  std::string big;
  // Line i carries id i, so the file has no gaps and the entry count equals the line count.
  for (int i = 0; i < 3000; ++i) big += W + "tok" + std::to_string(i) + " " + std::to_string(i) + "\n";
  brindlow::testing::write_file(dir / "vocab.txt", big);
  auto v = Vocabulary::from_file(dir / "vocab.txt");
  ASSERT_TRUE(v.is_ok());
  EXPECT_EQ(v->size(), 3000u);
  EXPECT_EQ(v->id_to_token[2999], W + "tok2999");

  auto missing = Vocabulary::from_file(dir / "none.txt");
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error().text(), "Config error: Failed to open vocab file: No such file or directory");
}

TEST(ParakeetVocab, TdtLayoutRules) {
  struct Case {
    std::vector<std::string> tokens;
    std::string message;  // empty: valid
  } cases[] = {
      {{W + "a", "", "<blk>"}, ""},
      {{W + "the", "<blank>"}, ""},
      {{}, "Config error: TDT vocabulary is empty"},
      {{W + "a", "<unk>"}, "Config error: TDT blank token must be the final vocab entry, got '<unk>' at id 1"},
      {{"<blk>"}, "Config error: TDT vocabulary has no SentencePiece word-boundary tokens"},
      {{"word", "x", "<blk>"}, "Config error: TDT vocabulary has no SentencePiece word-boundary tokens"},
  };
  for (const auto& c : cases) {
    // The last entry must be a blank, written <blk> or <blank>, and some token must carry the
    // word-boundary marker. A lone <blk> passes the first rule and fails the second.
    auto r = Vocabulary::validate_parakeet_tdt_layout(c.tokens);
    if (c.message.empty()) {
      EXPECT_TRUE(r.is_ok()) << r.error().text();
    } else {
      ASSERT_TRUE(r.is_err());
      EXPECT_EQ(r.error().text(), c.message);
    }
  }
}

TEST(ParakeetTokenizer, DefinitionIsParsedAndChecked) {
  auto good = tokenizer::Tokenizer::parse(R"({"version":"1.0","model":{"type":"Unigram","vocab":[]},
      "pre_tokenizer":{"type":"Sequence","pretokenizers":[
        {"type":"Split","pattern":{"Regex":"\\p{L}+|\\s?\\d+"},"behavior":"Isolated"},
        {"type":"Metaspace","replacement":"▁"}]},
      "normalizer":{"type":"Replace","pattern":{"Regex":"(?i)ß"},"content":"ss"}})");
  ASSERT_TRUE(good.is_ok()) << good.error().text();
  EXPECT_EQ(good->model_type(), "Unigram");
  // Nothing tokenizes text with the definition, so its patterns are not
  // compiled: one the format's engine would refuse does not fail a load.
  EXPECT_TRUE(tokenizer::Tokenizer::parse(R"({"model":{},"pre_tokenizer":{"type":"Split","pattern":{"Regex":"(unclosed"}}})")
                  .is_ok());

  struct Case {
    std::string json;
    std::string starts_with;
  } cases[] = {
      {"", "Tokenizer error: Failed to load tokenizer: "},
      {"[1, 2]", "Tokenizer error: Failed to load tokenizer: invalid type"},
      {"{\"version\":\"1.0\"}", "Tokenizer error: Failed to load tokenizer: missing field `model`"},
      {R"({"model":[]})", "Tokenizer error: Failed to load tokenizer: invalid type: `model` must be an object"},
  };
  for (const auto& c : cases) {
    auto t = tokenizer::Tokenizer::parse(c.json);
    ASSERT_TRUE(t.is_err()) << c.json;
    // rfind with position 0 can match at the start alone, so this is a starts-with test. The rest
    // of the message is left free.
    EXPECT_EQ(t.error().text().rfind(c.starts_with, 0), 0u) << t.error().text();
  }
}

}  // namespace
}  // namespace brindlow::speech::parakeet::vocab
