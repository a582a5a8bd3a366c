// The confidence summary of a decode: the comparison form of a text, which
// values count, when word confidences survive, and the stored JSON form.
#include "speech/transcription_confidence.h"

#include <gtest/gtest.h>

namespace brindlow::speech {
namespace {

// A segment without words is passed as nullopt, which differs from an empty list. The two zeros
// fill the remaining fields, which these tests do not look at.
DecodedSegment segment(std::string text, std::optional<std::vector<DecodedWord>> words = std::nullopt,
                       std::optional<float> confidence = std::nullopt) {
  return {std::move(text), std::move(words), confidence, 0.0f, 0.0f};
}

TEST(NormalizeForMapping, LowersAndCollapsesEverythingButLettersAndDigits) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"  Hello,   World!! ", "hello world"}, {"l'été", "l été"}, {"3.5 GHz", "3 5 ghz"},
      {"", ""},                              {"ÉCOLE", "école"}, {"...", ""}};
  // A run of other characters becomes one space, and none is left at the ends: "l'été" turns into
  // two words, "3.5" into "3 5", and "..." into nothing. Lowering works beyond ASCII, as "ÉCOLE"
  // shows.
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_for_mapping(in), out) << in;
}

TEST(ConfidencePayload, AbsentWithoutSegmentsOrWithoutValues) {
  EXPECT_FALSE(build_confidence_payload({}, "hello"));
  // Segments with text but neither word nor segment confidence give no payload, rather than one
  // with a mean of zero.
  EXPECT_FALSE(build_confidence_payload({segment("hello"), segment(" world")}, "hello world"));
}

TEST(ConfidencePayload, ClampsSkipsBlankWordsAndAveragesWordsThenSegments) {
  // 1.3 is clamped to 1.0 and -0.2 to 0.0, and the blank word leaves the list. The second
  // segment's own 0.5 joins the mean beside its word. Joined, the segments read "Hello world",
  // which equals "hello, world" once both are normalized, so the mapping is stable.
  const std::vector<DecodedSegment> segments{
      segment("Hello", std::vector<DecodedWord>{{" Hello ", 1.3f}, {"   ", 0.5f}}),
      segment(" world", std::vector<DecodedWord>{{"world", -0.2f}}, 0.5f),
  };
  const auto payload = build_confidence_payload(segments, "hello, world");
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->engine, "whisper");
  EXPECT_TRUE(payload->mapping_stable);
  EXPECT_FLOAT_EQ(payload->overall_confidence, 0.5f);  // (1.0 + 0.0 + 0.5) / 3
  ASSERT_EQ(payload->words.size(), 2u);
  EXPECT_EQ(payload->words[0].text, "Hello");
  EXPECT_FLOAT_EQ(payload->words[0].confidence, 1.0f);
  EXPECT_FLOAT_EQ(payload->words[1].confidence, 0.0f);
}

TEST(ConfidencePayload, ChangedWordsDropTheWordListButKeepTheMean) {
  // The two values average 0.7, the mean expected in every row below, whether or not the word list
  // survives.
  const std::vector<DecodedWord> words{{"Hello", 0.8f}, {"world", 0.6f}};
  const std::vector<std::tuple<std::vector<DecodedSegment>, std::string, bool>> cases{
      {{segment("Hello world", words)}, "Hello there", false},
      {{segment("Hello world", words)}, "HELLO, WORLD!", true},
      {{segment("Hello", words), segment("world")}, "Hello world", false},  // decoder text "Helloworld"
      {{segment("Hello", words), segment(" world")}, "Hello world", true},
  };
  // Segment texts are joined without a separator, so the leading space of " world" decides whether
  // the decoder's text matches the final one. On a mismatch the words are dropped, since they
  // could no longer be placed in the text.
  for (const auto& [segments, final_text, stable] : cases) {
    const auto payload = build_confidence_payload(segments, final_text);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->mapping_stable, stable) << final_text;
    EXPECT_EQ(payload->words.size(), stable ? 2u : 0u) << final_text;
    EXPECT_FLOAT_EQ(payload->overall_confidence, 0.7f);
  }
}

TEST(ConfidencePayloadJson, WritesFieldOrderAndReadsBothWordForms) {
  TranscriptionConfidencePayload p{"whisper", 0.75f, true, {{"hi", 0.9f}}};
  // The comparison is on the whole string, so a change of key order in the stored form fails here.
  EXPECT_EQ(to_compact_json(p),
            R"({"engine":"whisper","overall_confidence":0.75,"mapping_stable":true,"words":[{"text":"hi","confidence":0.9}]})");
  // A word may be stored as an object or as a pair of text and confidence. An unknown key such as
  // "x" is ignored, and the order of the keys does not matter on reading.
  const auto back = confidence_payload_from_json(
      R"({"words":[{"confidence":0.5,"text":"a","x":1},["b",0.25]],"mapping_stable":false,"engine":"e","overall_confidence":0.5})");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->words.size(), 2u);
  EXPECT_EQ(back->words[1].text, "b");
  EXPECT_FLOAT_EQ(back->words[1].confidence, 0.25f);
}

TEST(ConfidencePayloadJson, RefusesMalformedRecords) {
  const std::vector<std::string> bad{
      R"({"engine":"e","overall_confidence":0.5,"mapping_stable":true})",
      R"({"engine":"e","overall_confidence":0.5,"mapping_stable":true,"words":[["a"]]})",
      R"({"engine":"e","overall_confidence":0.5,"mapping_stable":true,"words":[["a",0.1,2]]})",
      R"({"engine":"e","overall_confidence":0.5,"mapping_stable":true,"words":[{"text":"a"}]})",
      R"({"engine":"e","overall_confidence":0.5,"mapping_stable":true,"words":[{"text":"a","text":"b","confidence":1}]})",
      R"({"engine":"e","engine":"f","overall_confidence":0.5,"mapping_stable":true,"words":[]})",
      R"({"engine":"e","overall_confidence":null,"mapping_stable":true,"words":[]})",
      "not json",
  };
  // One bad part refuses the whole record: a missing word list or confidence, a pair with one or
  // three elements, a null mean, or a key given twice at either level. Nothing is filled in with
  // defaults.
  for (const auto& text : bad) EXPECT_FALSE(confidence_payload_from_json(text)) << text;
}

}  // namespace
}  // namespace brindlow::speech
