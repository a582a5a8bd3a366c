#include "text/language/text_road_language.h"

#include <gtest/gtest.h>

#include "text/parakeet_text/finalize.h"
#include "text/post_processing_rules.h"

namespace brindlow::text::language {
namespace {

// The road runs the rules of the language a text plainly reads as, whatever
// the setting; a text too short to tell gets the setting's, and "auto" the
// classifier's best guess.
TEST(TextRoadLanguage, TheTextDecidesWhenItPlainlyCan) {
  struct Case {
    const char* text;
    const char* setting;
    const char* road;
  };
  const Case cases[] = {
      {"Ele comprou um livro para a filha na semana passada.", "en", "pt"},
      {"Ele comprou um livro para a filha na semana passada.", "fr", "pt"},
      {"Ten cuidado con el perro, que muerde cuando tiene hambre.", "en", "es"},
      {"Je voudrais réserver une table pour deux personnes ce soir.", "en", "fr"},
      {"I would like to book a table for two people tonight.", "fr", "en"},
      {"I would like to book a table for two people tonight.", "auto", "en"},
      {"Nos vemos el lunes por la mañana en la oficina de siempre.", "auto", "es"},
      // Too short to tell: the setting's language.
      {"Ok.", "fr", "fr"},
      {"Ok.", "en", "en"},
      {"Ok.", "pt-BR", "pt"},
      // A word Spanish and Portuguese share, none of English or French: the
      // rules of neither of those two, whatever the setting.
      {"Ver para creer.", "fr", ""},
      {"Ver para creer.", "en", ""},
      {"Ver para creer.", "auto", ""},
      // A language the rules do not know: the setting's, or none for "auto".
      {"Ich warte morgen um acht Uhr vor dem Bahnhof auf dich.", "en", "en"},
      {"Ich warte morgen um acht Uhr vor dem Bahnhof auf dich.", "auto", ""},
      {"", "auto", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(text_road_language(c.text, c.setting), c.road) << c.text << " / " << c.setting;
  EXPECT_FALSE(plainly_reads_as("Ok.").has_value());
  EXPECT_EQ(plainly_reads_as("Ele comprou um livro para a filha na semana passada."), "pt");
}

// With the default setting a Portuguese sentence keeps its article "um",
// which the English rules take for a filler.
TEST(TextRoadLanguage, PortugueseKeepsItsArticleUnderTheEnglishSetting) {
  const char* sentences[] = {"Ele comprou um livro na feira de domingo.", "Tenho um carro novo e uma bicicleta velha.",
                             "Ela mora num apartamento com um gato preto."};
  for (const char* sentence : sentences) {
    const std::string road = text_road_language(sentence, "en");
    EXPECT_EQ(parakeet_text::finalize_parakeet_text_with_profile(sentence, road), sentence) << sentence;
  }
}

// Under the French setting a short Spanish saying keeps its words: its
// "creer" is no French "créer" missing its accent.
TEST(TextRoadLanguage, AShortSpanishSayingMeetsNoFrenchRules) {
  const std::string sentence = "Ver para creer.";
  EXPECT_EQ(parakeet_text::finalize_parakeet_text_with_profile(sentence, text_road_language(sentence, "fr")), sentence);
}

// A setting of another language is a strong hint against English: a
// Portuguese sentence whose one clear function word is shared with English
// ("do") keeps its article "um", and a Spanish "ten" stays the verb, under
// the setting, "auto" and "en" alike.
TEST(TextRoadLanguage, AClearSettingIsNotOverruledByOneSharedWord) {
  const char* sentences[] = {"Abri um arquivo do sistema.", "Baixei um programa do site.",
                             "Vi um filme do Almodóvar ontem.", "Ten cuidado y ten paciencia.",
                             "Sé fuerte y ten valor."};
  for (const char* sentence : sentences) {
    const std::string own = std::string_view(sentence).find(" um ") != std::string_view::npos ? "pt" : "es";
    for (const char* setting : {own.c_str(), "auto", "en"}) {
      const std::string road = text_road_language(sentence, setting);
      EXPECT_EQ(road, own) << sentence << " / " << setting;
      EXPECT_EQ(post_processing::remove_fillers(parakeet_text::finalize_parakeet_text_with_profile(sentence, road),
                                                road),
                sentence)
          << sentence << " / " << setting;
    }
  }
}

}  // namespace
}  // namespace brindlow::text::language
