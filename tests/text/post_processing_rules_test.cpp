#include "text/post_processing_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/subprocess.h"

namespace brindlow::text::post_processing {
namespace {

using context::AppContextCategory;
using context::AppTranscriptionContext;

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
  const Case cases[] = {{"zh-Hans", "tw2sp.json", traditional}, {"zh-Hant", "s2twp.json", simplified}};
  for (const Case& c : cases) {
    const std::string ours = convert_chinese_variant(c.input, settings_for_language(c.language));
    const auto tool = testing::run_process({"/bin/sh", "-c", std::string("printf '%s' \"$0\" | opencc -c ") + c.config,
                                            c.input});
    if (tool.exit_code != 0) GTEST_SKIP() << "the opencc tool is not available: " << tool.err;
    EXPECT_EQ(ours, tool.out) << c.language;
    EXPECT_NE(ours, c.input) << c.language;
  }
  EXPECT_EQ(convert_chinese_variant(traditional, settings_for_language("zh-Hans")), simplified);
  for (const char* other : {"zh-hans", "zh", "en", ""})
    EXPECT_EQ(convert_chinese_variant(traditional, settings_for_language(other)), traditional) << other;
}

TEST(RemoveFillers, Sentences) {
  const std::pair<const char*, const char*> cases[] = {
      // A stuttered opening article loses one copy, not both.
      {"The the meeting is at noon", "The meeting is at noon"},
      {"the the", "the the"},
      // "Knock knock", "Now now" and "No no no" are said on purpose.
      {"Knock knock, who is there?", "Knock knock, who is there?"},
      {"Now now, calm down.", "Now now, calm down."},
      {"No no no, not that one.", "No no no, not that one."},
      {"Ha ha ha, very funny.", "Ha ha ha, very funny."},
      {"I I I think so", "I think so"},
      // A marker counts only where a word starts.
      {"we await your answer", "we await your answer"},
      {"Okay, I mean", "Okay, I mean"},
      {"actually I think so", "I think so"},
      {"Actually, I think so", "Actually, I think so"},
      // A leading "voilà" is the sentence's own ("Voilà le train") unless
      // the targeted French rewrites are on.
      {"VOIL\xC3\x80 c'est fait", "VOIL\xC3\x80 c'est fait"},
      {"voila le train", "voila le train"},
      {"  um   hello   there ", "hello there"},
      {"   ", "   "},
      {"", ""},
      {"il fait, um, tr\xC3\xA8s chaud", "il fait tr\xC3\xA8s chaud"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(remove_fillers(in, "en"), out) << in;
}

TEST(RemoveFillers, LeadingVoilaGoesOnlyWithTheFrenchTargetedRewrites) {
  constexpr const char* SWITCH = "BRINDLOW_ENABLE_TARGETED_FRENCH_PARAKEET_REWRITES";
  ::setenv(SWITCH, "1", 1);
  EXPECT_EQ(remove_fillers("VOIL\xC3\x80 c'est fait", "fr"), "C'est fait");
  EXPECT_EQ(remove_fillers("voila le train", "fr"), "le train");
  ::unsetenv(SWITCH);
  EXPECT_EQ(remove_fillers("Voil\xC3\xA0 ce que je pense.", "fr"), "Voil\xC3\xA0 ce que je pense.");
}

TEST(RemoveFillers, SelfCorrectionOnlyWhereTheWordsMarkOne) {
  struct Case {
    const char* language;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      // Set off as a correction and followed by a replacement of the same
      // kind: the corrected words give way.
      {"en", "Send it Monday, wait, Tuesday", "Send it Tuesday"},
      {"en", "We meet at three, I mean four.", "We meet at four."},
      {"en", "Let's go to Paris, no wait, London.", "Let's go to London."},
      {"en", "Send it to John, I mean to Mary.", "Send it to Mary."},
      {"en", "Book the room for Friday \u2014 I mean Saturday.", "Book the room for Saturday."},
      {"fr", "On se voit lundi, je veux dire, mardi.", "On se voit mardi."},
      {"fr", "Rendez-vous \xC3\xA0 Lyon, enfin, \xC3\xA0 Paris.", "Rendez-vous \xC3\xA0 Paris."},
      // The marker words as what was said.
      {"en", "I'll wait for you outside.", "I'll wait for you outside."},
      {"en", "I mean it.", "I mean it."},
      {"en", "What do you mean by that?", "What do you mean by that?"},
      {"en", "Wait for the signal.", "Wait for the signal."},
      {"en", "It's fine, I mean it.", "It's fine, I mean it."},
      {"en", "Send it Monday wait Tuesday", "Send it Monday wait Tuesday"},
      {"en", "There is no wait, just go in.", "There is no wait, just go in."},
      {"en", "It's late, I mean, really late.", "It's late, I mean, really late."},
      {"fr", "Je veux dire la v\xC3\xA9rit\xC3\xA9.", "Je veux dire la v\xC3\xA9rit\xC3\xA9."},
      {"fr", "Enfin, nous sommes arriv\xC3\xA9s.", "Enfin, nous sommes arriv\xC3\xA9s."},
      {"fr", "on se voit lundi je veux dire mardi", "on se voit lundi je veux dire mardi"},
      // A marker with nothing after it removes nothing.
      {"en", "We meet at three, I mean", "We meet at three, I mean"},
      {"en", "It was good, wait, it was great.", "It was great."},
      // What follows the marker goes on with a clause of its own, or says the
      // same words again: it corrects nothing, and no word goes.
      {"en", "She's kind, I mean she's a bit shy.", "She's kind, I mean she's a bit shy."},
      {"en", "Call Tom, I mean Tom will know.", "Call Tom, I mean Tom will know."},
      {"en", "Ask Anna, I mean Anna knows the code.", "Ask Anna, I mean Anna knows the code."},
      {"en", "Meet me at the station, I mean the station is closed.",
       "Meet me at the station, I mean the station is closed."},
      {"en", "Pay it Monday, wait, Monday is a holiday.", "Pay it Monday, wait, Monday is a holiday."},
      {"en", "We leave at five, I mean five.", "We leave at five, I mean five."},
      {"fr", "Appelle Paul, je veux dire Paul saura quoi faire.", "Appelle Paul, je veux dire Paul saura quoi faire."},
      {"fr", "Elle est gentille, enfin, elle est un peu timide.", "Elle est gentille, enfin, elle est un peu timide."},
  };
  for (const auto& c : cases) EXPECT_EQ(remove_fillers(c.in, c.language), c.out) << c.in;
}

TEST(RemoveFillers, FillersOfTheDictationsLanguage) {
  struct Case {
    const char* language;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"pt", "Tenho um carro novo.", "Tenho um carro novo."},
      {"pt-BR", "Tenho um carro novo.", "Tenho um carro novo."},
      {"en", "Um, I think so.", "I think so."},
      {"en", "Well, um, I guess so.", "Well, I guess so."},
      {"en", "Ben will join the call.", "Ben will join the call."},
      {"en", "My nan is visiting us.", "My nan is visiting us."},
      {"fr", "Euh, je ne sais pas.", "Je ne sais pas."},
      {"fr", "Euh je pense que c'est bon", "Je pense que c'est bon"},
      {"en", "Euh je pense que c'est bon", "Euh je pense que c'est bon"},
      {"fr", "Ben, je ne sais pas.", "Je ne sais pas."},
      {"es", "Eh, \xC2\xBFqu\xC3\xA9 pasa?", "\xC2\xBFQu\xC3\xA9 pasa?"},
      {"en", "Uh-huh, that's right.", "Uh-huh, that's right."},
      // No language: only sounds that are a word nowhere, and repeats stay.
      {"", "Tenho um carro, uh, novo.", "Tenho um carro novo."},
      {"auto", "The the end is near", "The the end is near"},
  };
  for (const auto& c : cases) EXPECT_EQ(remove_fillers(c.in, c.language), c.out) << c.language << ": " << c.in;
  // Without a language: a new user's, English.
  EXPECT_EQ(remove_fillers("um send the report"), "send the report");
}

TEST(RemoveFillers, StopsAfterFivePasses) {
  // Each pass drops one leading discourse word; six need six passes.
  EXPECT_EQ(remove_fillers("actually basically actually basically actually basically end", "en"),
            "basically end");
  EXPECT_EQ(remove_fillers("actually basically actually basically actually end", "en"), "end");
}

// A run of the same number word at the start is digits being read out, in
// every language; only a pair before a word that is no number is a stutter.
TEST(RemoveFillers, RepeatedOpeningNumberWordsAreDigits) {
  struct Case {
    const char* language;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"fr", "Neuf neuf neuf un, c'est le code.", "Neuf neuf neuf un, c'est le code."},
      {"fr", "Un un deux trois", "Un un deux trois"},
      {"es", "Siete siete siete dos es mi clave", "Siete siete siete dos es mi clave"},
      {"es", "Uno uno 4 es la puerta", "Uno uno 4 es la puerta"},
      {"pt", "Um um dois, anota a\u00ed", "Um um dois, anota a\u00ed"},
      {"pt", "Nove nove nove oito", "Nove nove nove oito"},
      {"en", "Nine nine nine four is the code", "Nine nine nine four is the code"},
      // A stuttered article that is also a number stays a stutter.
      {"fr", "Un un probl\u00e8me de plus", "Un probl\u00e8me de plus"},
      {"es", "Un un perro ladra", "Un perro ladra"},
  };
  for (const auto& c : cases) EXPECT_EQ(remove_fillers(c.in, c.language), c.out) << c.language << ": " << c.in;
}

TEST(RepairPunctuation, RecordingOnlyForLongProseDictations) {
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
  AppTranscriptionContext code{"code", "main.rs", AppContextCategory::Code, /*code_language=*/std::nullopt};
  EXPECT_EQ(repair_punctuation(seven, code, recording), seven);
}

class FixedDictionary : public dictionary::CompiledDictionarySource {
 public:
  explicit FixedDictionary(std::vector<std::pair<std::string, std::string>> entries) {
    std::vector<dictionary::CompiledDictionaryEntry> compiled;
    for (auto& [from, to] : entries) compiled.push_back(*dictionary::compile_dictionary_entry(from, to));
    entries_ = std::make_shared<const dictionary::CompiledDictionary>(std::move(compiled));
  }
  std::shared_ptr<const dictionary::CompiledDictionary> compiled_entries() const override { return entries_; }

 private:
  std::shared_ptr<const dictionary::CompiledDictionary> entries_;
};

TEST(ApplyDictionary, VocabularyThenUserEntries) {
  const std::pair<const char*, const char*> vocabulary[] = {
      {"my api key", "my API key"},
      {"capital", "capital"},
      {"api api", "API API"},
      {"api api api", "API API API"},
      {"", ""},
  };
  for (const auto& [in, out] : vocabulary) EXPECT_EQ(apply_dictionary(in, nullptr), out) << in;
  // The rows whose spoken form is an ordinary word run only for code.
  EXPECT_EQ(apply_dictionary("a sequel to react to", nullptr), "a sequel to react to");
  EXPECT_EQ(apply_dictionary("a sequel to react to", nullptr, dictionary::VocabularyScope::Code), "a SQL to React to");
  const auto context = [](AppContextCategory category) {
    return std::optional<context::AppTranscriptionContext>(context::AppTranscriptionContext{{}, {}, category, {}, 0});
  };
  EXPECT_EQ(vocabulary_scope(std::nullopt), dictionary::VocabularyScope::Prose);
  EXPECT_EQ(vocabulary_scope(context(AppContextCategory::Unknown)), dictionary::VocabularyScope::Prose);
  EXPECT_EQ(vocabulary_scope(context(AppContextCategory::Email)), dictionary::VocabularyScope::Prose);
  EXPECT_EQ(vocabulary_scope(context(AppContextCategory::Code)), dictionary::VocabularyScope::Code);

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
  s.voice_snippets = {{"1", "send invoice", "Please find the invoice attached."},
                      {"2", "sign up", "SIGNUP"},
                      {"3", "Send invoices", "second"},
                      {"4", "my full postal address", "ADDRESS"}};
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
}  // namespace brindlow::text::post_processing
