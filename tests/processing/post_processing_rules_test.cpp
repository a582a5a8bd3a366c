/*
 * Checks the text passes that follow transcription: Chinese variant conversion, filler removal,
 * punctuation repair, dictionary respelling and snippet lookup. Each test calls its function
 * directly with settings, audio or a dictionary built on the spot, so the tests share no state.
 * The conversion is also compared with the opencc command, and that test is skipped if the command
 * fails.
 */
#include "processing/post_processing_rules.h"

#include <gtest/gtest.h>

#include "support/subprocess.h"

namespace brindlow::processing::post_processing {
namespace {

using runtime::AppContextCategory;
using runtime::AppTranscriptionContext;

settings::AppSettings settings_for_language(std::string language) {
  settings::AppSettings s;
  s.selected_language = std::move(language);
  return s;
}

TEST(ChineseVariant, MatchesTheConversionTool) {
  const std::string traditional = "\xE6\xBB\x91\xE9\xBC\xA0\xE5\x92\x8C\xE8\xBB\x9F\xE9\xAB\x94\xE5\x9C\xA8\xE7\xB6\xB2\xE8\xB7\xAF\xE4\xB8\x8A";  // 滑鼠和軟體在網路上
  const std::string simplified = "\xE9\xBC\xA0\xE6\xA0\x87\xE5\x92\x8C\xE8\xBD\xAF\xE4\xBB\xB6\xE5\x9C\xA8\xE7\xBD\x91\xE7\xBB\x9C\xE4\xB8\x8A";  // 鼠标和软件在网络上
  struct Case {
    const char* language;
    const char* config;
    std::string input;
  };
  // Whole words change, not just characters: 滑鼠 becomes 鼠标 and 軟體 becomes 软件, so the comparison
  // needs these phrase-aware configurations.
  const Case cases[] = {{"zh-Hans", "tw2sp.json", traditional}, {"zh-Hant", "s2twp.json", simplified}};
  for (const Case& c : cases) {
    const std::string ours = convert_chinese_variant(c.input, settings_for_language(c.language));
    // The text travels as $0, so the shell does not interpret it, and printf '%s' adds no newline
    // that would upset the exact comparison.
    const auto tool = testing::run_process({"/bin/sh", "-c", std::string("printf '%s' \"$0\" | opencc -c ") + c.config,
                                            c.input});
    if (tool.exit_code != 0) GTEST_SKIP() << "the opencc tool is not available: " << tool.err;
    EXPECT_EQ(ours, tool.out) << c.language;
    EXPECT_NE(ours, c.input) << c.language;
  }
  EXPECT_EQ(convert_chinese_variant(traditional, settings_for_language("zh-Hans")), simplified);
  // The language code must match exactly; even "zh-hans" in lower case leaves the text alone.
  for (const char* other : {"zh-hans", "zh", "en", ""})
    EXPECT_EQ(convert_chinese_variant(traditional, settings_for_language(other)), traditional) << other;
}

TEST(RemoveFillers, Sentences) {
  // A correction marker such as "wait" drops everything before it, but not when commas set it off.
  // A repeated pair goes entirely, yet "the the" alone is kept. If the text began with a capital,
  // the remainder gets one too: "Euh je pense" becomes "Je pense", while "um hello" stays lower
  // case. Text of blanks alone comes back untouched.
  const std::pair<const char*, const char*> cases[] = {
      {"The the meeting is at noon", "Meeting is at noon"},
      {"the the", "the the"},
      {"Send it Monday, wait, Tuesday", "Send it Monday, wait, Tuesday"},
      {"Send it Monday wait Tuesday", "Tuesday"},
      // A marker counts only where a word starts.
      {"we await your answer", "we await your answer"},
      {"Okay, I mean", "Okay, I mean"},
      {"Euh je pense que c'est bon", "Je pense que c'est bon"},
      {"actually I think so", "I think so"},
      {"Actually, I think so", "Actually, I think so"},
      {"VOIL\xC3\x80 c'est fait", "C'est fait"},
      {"on se voit lundi je veux dire mardi", "mardi"},
      {"  um   hello   there ", "hello there"},
      {"   ", "   "},
      {"", ""},
      {"\xC3\xA9t\xC3\xA9 um chaud", "\xC3\xA9t\xC3\xA9 chaud"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(remove_fillers(in), out) << in;
}

TEST(RemoveFillers, StopsAfterFivePasses) {
  // Each pass drops one repeated pair; six pairs need six passes.
  EXPECT_EQ(remove_fillers("a a b b c c d d e e f f end"), "f f end");
  // Five pairs fit the limit exactly: the fifth pass removes "e e" and leaves "end".
  EXPECT_EQ(remove_fillers("a a b b c c d d e e end"), "end");
}

TEST(RepairPunctuation, RecordingOnlyForLongProseDictations) {
  // The recording decides the final mark only if both text and audio are long enough. Seven words
  // with 54400 samples follow the audio and get no full stop; six words, or seven with 46400
  // samples, fall back to the text and get one.
  std::vector<float> recording(48000, 0.2f);
  recording.resize(recording.size() + 6400, 0.001f);  // ends on a short pause: no final mark from the audio
  const std::string seven = "we will send the report next week";
  const std::string six = "we will send the report tomorrow";
  const std::optional<AppTranscriptionContext> none;
  EXPECT_EQ(repair_punctuation(seven, none, recording), "We will send the report next week");
  EXPECT_EQ(repair_punctuation(six, none, recording), "We will send the report tomorrow.");
  std::vector<float> short_recording(40000, 0.2f);
  short_recording.resize(short_recording.size() + 6400, 0.001f);
  EXPECT_EQ(repair_punctuation(seven, none, short_recording), "We will send the report next week.");
  // In a code editor the text is returned as it is, without even a capital.
  AppTranscriptionContext code{"code", "main.rs", AppContextCategory::Code};
  EXPECT_EQ(repair_punctuation(seven, code, recording), seven);
}

// Serves a fixed set of user entries through the interface that apply_dictionary reads, compiled
// once in the constructor and then shared unchanged.
class FixedDictionary : public dictionary::CompiledDictionarySource {
 public:
  explicit FixedDictionary(std::vector<std::pair<std::string, std::string>> entries) {
    std::vector<dictionary::CompiledDictionaryEntry> compiled;
    // The result is dereferenced at once, so entries given here must be ones that compile. Their
    // order is kept, and it matters when they are applied.
    for (auto& [from, to] : entries) compiled.push_back(*dictionary::compile_dictionary_entry(from, to));
    entries_ = std::make_shared<const dictionary::CompiledDictionary>(std::move(compiled));
  }
  std::shared_ptr<const dictionary::CompiledDictionary> compiled_entries() const override { return entries_; }

 private:
  std::shared_ptr<const dictionary::CompiledDictionary> entries_;
};

TEST(ApplyDictionary, VocabularyThenUserEntries) {
  // With no user dictionary only the built-in vocabulary runs. In "api api api" neighbouring
  // matches share a single space, and all three must still be found.
  const std::pair<const char*, const char*> vocabulary[] = {
      {"my api key", "my API key"},
      {"capital", "capital"},
      {"api api", "API API"},
      {"api api api", "API API API"},
      {"", ""},
  };
  for (const auto& [in, out] : vocabulary) EXPECT_EQ(apply_dictionary(in, nullptr), out) << in;

  // The vocabulary first makes "api" into "API". Entry one then gives "Brindlow app", which entry
  // two can match only because entry one ran before it, and entry three rewrites "cost".
  FixedDictionary user({{"brindlo", "Brindlow"}, {"Brindlow app", "the Brindlow app"}, {"cost", "$1 cost"}});
  // Entries apply in order, each on the previous output; "$1" is literal.
  EXPECT_EQ(apply_dictionary("open brindlo app, check the api cost", &user),
            "open the Brindlow app, check the API $1 cost");
  EXPECT_EQ(apply_dictionary("brindlo brindlo", &user), "Brindlow Brindlow");

  // Accents match whichever way each side encodes them: precomposed or as
  // combining marks, in the entry or in the text.
  FixedDictionary accents({{"jose\u0301", "José García"}, {"zoé", "Zoé Martin"}});
  EXPECT_EQ(apply_dictionary("ask jos\u00E9 and zoe\u0301", &accents), "ask José García and Zoé Martin");
}

TEST(MatchVoiceSnippet, Tolerance) {
  settings::AppSettings s;
  // The first snippet close enough wins, even over a later exact one: "Send invoices." is one
  // letter away from the first trigger and equals the third, yet returns the first.
  s.voice_snippets = {{"1", "send invoice", "Please find the invoice attached."},
                      {"2", "sign up", "SIGNUP"},
                      {"3", "Send invoices", "second"},
                      {"4", "my full postal address", "ADDRESS"}};
  // The tolerance depends on the phrase. Two wrong letters out of 22 in "my full postel adress"
  // pass and four in "my fool postel adress" do not, while two out of seven in "sign it" are
  // already too many. Input with no words matches nothing.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Send invoices.", "Please find the invoice attached."},
      {"sign it", std::nullopt},
      {"Sign-up!", "SIGNUP"},  // the dash reads as a space: equal forms
      {"my full postel adress", "ADDRESS"},
      {"my fool postel adress", std::nullopt},
      {"", std::nullopt},
      {"...", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(match_voice_snippet(in, s), out) << in;
}

}  // namespace
}  // namespace brindlow::processing::post_processing
