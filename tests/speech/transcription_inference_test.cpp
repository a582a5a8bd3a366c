// Language drift, the function-word lists and the two speech traces.
#include "speech/transcription_inference.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "text/parakeet_text/recovery/parakeet_retry.h"
#include "support/temp_dir.h"

namespace brindlow::speech::inference {
namespace {

namespace fs = std::filesystem;

// Gives the same code for any text, so the result depends on the length rule and on how the two
// codes are compared, not on a language model.
struct FixedLanguage final : text::language::LanguageIdentifier {
  std::string code;
  explicit FixedLanguage(std::string c) : code(std::move(c)) {}
  std::string detect_code(std::string_view) const override { return code; }
};

// Exactly forty characters long, the shortest length at which drift is reported. Editing this
// sentence moves the tests below off that limit.
const std::string FORTY_CHARS_ENGLISH = "The weather is lovely and we walk today.";

TEST(LanguageDrift, ExactCasesWithAFixedIdentifier) {
  // Dropping the full stop leaves 39 characters, one under the limit, so the same mismatch of
  // codes is no longer drift.
  const std::string short_text = FORTY_CHARS_ENGLISH.substr(0, 39);
  struct Case {
    std::string text;
    std::string selected;
    std::string detected;
    bool drift;
  };
  // With "auto" there is no chosen language to drift from. Both Chinese script variants compare as
  // "zh", so "zh-Hant" agrees with a detected "zh". The region of "pt-BR" is not dropped in the
  // same way, so a detected "pt" counts as drift.
  const std::vector<Case> cases{
      {FORTY_CHARS_ENGLISH, "auto", "fr", false}, {short_text, "fr", "en", false},
      {FORTY_CHARS_ENGLISH, "fr", "en", true},    {FORTY_CHARS_ENGLISH, "en", "en", false},
      {FORTY_CHARS_ENGLISH, "zh-Hant", "zh", false}, {FORTY_CHARS_ENGLISH, "zh-Hans", "ja", true},
      {FORTY_CHARS_ENGLISH, "pt-BR", "pt", true},  {"", "fr", "en", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_language_drift(c.text, c.selected, FixedLanguage(c.detected)), c.drift) << c.selected;
  }
}

TEST(LanguageDrift, StatisticalIdentifierOnRealSentences) {
  // Without a third argument the check uses its default identifier, so these lines depend on real
  // detection.
  EXPECT_TRUE(has_language_drift(FORTY_CHARS_ENGLISH, "fr"));
  EXPECT_FALSE(has_language_drift(FORTY_CHARS_ENGLISH, "en"));
  EXPECT_FALSE(has_language_drift(
      "今天天氣很好，我們一起去公園散步吧，然後去吃飯，晚上再回家休息，明天還要上班工作呢，大家都很開心。", "zh-Hant"));
  EXPECT_FALSE(has_language_drift("Je pense que nous devrions partir demain matin avant le lever du soleil.", "fr"));
  const auto& id = *text::language::statistical_language_identifier();
  EXPECT_EQ(id.detect_code("Ich glaube, wir sollten morgen früh vor Sonnenaufgang aufbrechen und wandern."), "de");
  EXPECT_EQ(id.detect_code("Creo que deberíamos salir mañana por la mañana antes del amanecer."), "es");
  EXPECT_EQ(id.detect_code("\xff\xfe broken bytes"), id.detect_code("\xff\xfe broken bytes"));  // no crash
}

TEST(FunctionWords, ListPerLanguage) {
  const std::vector<std::tuple<std::string, std::string, bool>> cases{
      {"à", "fr-CA", true}, {"à", "es", false}, {"y", "es", true}, {"the", "de", true},
      {"the", "auto", true}, {"The", "en", false}, {"elles", "fr", true}, {"los", "es", true}};
  // The language picks the word list, with the region ignored: "à" counts for "fr-CA" but not for
  // "es". "the" counts for "de" and "auto" as well. The lookup is case-sensitive, so callers have
  // to lower the word first.
  for (const auto& [word, language, expected] : cases) {
    EXPECT_EQ(is_function_word(word, language), expected) << word << " " << language;
  }
}

TEST(Contamination, ScoresEnglishAmongFrench) {
  using text::parakeet_text::recovery::french_local_english_contamination_score;
  // English words alone score nothing, however many there are; the score needs French around them,
  // as in the next sentence.
  EXPECT_EQ(french_local_english_contamination_score("the the the the the"), 0u);
  EXPECT_EQ(french_local_english_contamination_score("je pense que the model is not good pour le projet"), 15u);
  EXPECT_EQ(french_local_english_contamination_score("je pense que nous devrions partir demain"), 0u);
  EXPECT_EQ(french_local_english_contamination_score(""), 0u);
}

// Gives one string per line without its newline. A file that cannot be opened yields an empty
// list, which is why callers assert the size before they index.
std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(SpeechTraces, DriftRecordHasSortedKeysAndNoText) {
  brindlow::testing::TempDir dir;
  // Neither folder exists yet, so the record can appear only if the recorder creates the whole
  // path.
  const fs::path logs = dir / "nested" / "logs";
  const FixedLanguage english("en");
  record_parakeet_language_drift(logs, FORTY_CHARS_ENGLISH, "fr", 24'000, std::nullopt, english);
  // "court" is far below forty characters, so it writes nothing and the file keeps a single line.
  record_parakeet_language_drift(logs, "court", "fr", 24'000, std::nullopt, english);  // no drift: no record
  const auto lines = lines_of(logs / "parakeet-language-drift.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  const auto ts = line.find("\"ts_ms\":");
  ASSERT_NE(ts, std::string::npos);
  // The record is compared up to ts_ms, whose value changes from run to run. 24,000 samples at 16
  // kHz give the 1.5 seconds, and the sentence has eight words.
  EXPECT_EQ(line.substr(0, ts),
            R"({"audio_samples":24000,"audio_seconds":1.5,"detected_language":"en","event":"parakeet_language_drift",)"
            R"("function_word_count":0,"is_short_phrase":false,"model_id":null,"preview":"[redacted]",)"
            R"("selected_language":"fr","text":"[redacted]","text_redacted":true,"token_count":8,)");
}

TEST(SpeechTraces, BrainStageRecordForEmptyText) {
  brindlow::testing::TempDir dir;
  record_parakeet_brain_stage(dir.path(), "raw_result", "", "fr", std::string("m1"), FixedLanguage("en"));
  const auto lines = lines_of(dir / "parakeet-brain-trace.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, lines[0].find("\"ts_ms\":")),
            R"({"char_count":0,"event":"parakeet_brain_stage","has_language_drift":false,"model_id":"m1",)"
            R"("selected_language":"fr","stage":"raw_result","text":"[redacted]","text_redacted":true,)");
  // Keys are sorted, so word_count comes after the changing ts_ms and needs its own check at the
  // end of the line.
  EXPECT_NE(lines[0].find(",\"word_count\":0}"), std::string::npos);
}

TEST(SpeechTraces, UnwritableFolderLosesTheRecordQuietly) {
  brindlow::testing::TempDir dir;
  const fs::path blocked = dir / "file-not-folder";
  // A regular file stands where a folder is needed, so creating "logs" below it must fail. The
  // temporary stream closes at the end of this statement, before the recorder runs.
  std::ofstream(blocked) << "x";
  record_parakeet_brain_stage(blocked / "logs", "raw_result", "text", "en", std::nullopt, FixedLanguage("en"));
  record_parakeet_brain_stage(std::nullopt, "raw_result", "text", "en", std::nullopt, FixedLanguage("en"));
  EXPECT_FALSE(fs::exists(blocked / "logs"));
}

}  // namespace
}  // namespace brindlow::speech::inference
