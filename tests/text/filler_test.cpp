#include <gtest/gtest.h>

#include "text/filler.h"

namespace brindlow::text::filler {
namespace {

TEST(NormalizeWhitespace, CollapsesSpacesAndTabsOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {" a \t b ", "a b"},
      {"a \nb", "a \nb"},
      {"\t\tx", "x"},
      {"x  ", "x"},
      {"a\u00a0 b", "a\u00a0 b"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_whitespace(in), out) << in;
}

TEST(PureFillers, RemovedWithTheirPunctuation) {
  struct Case {
    TextLanguage language;
    const char* in;
    const char* out;
  };
  const auto en = TextLanguage::English;
  const auto fr = TextLanguage::French;
  const auto es = TextLanguage::Spanish;
  const auto pt = TextLanguage::Portuguese;
  const Case cases[] = {
      {fr, "euh je pense hein que oui", "je pense que oui"},
      {en, "Um, so UH we ship", "So we ship"},
      {fr, "il a bu du umami", "il a bu du umami"},
      {fr, "bah   voilà\tbon", "voilà bon"},
      // The comma of a removed filler goes with it, and the capital it held
      // moves on.
      {en, "Um, I think so.", "I think so."},
      {en, "Well, um, I guess so.", "Well, I guess so."},
      {fr, "Euh, je ne sais pas.", "Je ne sais pas."},
      {es, "Eh, ¿qué pasa?", "¿Qué pasa?"},
      {en, "Uh-huh, that's right.", "Uh-huh, that's right."},
      {en, "So, um.", "So."},
      {fr, "C'est bien, hein ?", "C'est bien ?"},
      {en, "A 5 mm screw.", "A 5 mm screw."},
      // A filler of one language is a word of another, or a name.
      {pt, "Tenho um carro novo.", "Tenho um carro novo."},
      {en, "Ben will join the call.", "Ben will join the call."},
      {en, "My nan is visiting us.", "My nan is visiting us."},
      {fr, "Ben viendra demain.", "Ben viendra demain."},
      {fr, "Ben, je viendrai.", "Je viendrai."},
      {fr, "Nan, je ne viens pas.", "Nan, je ne viens pas."},
      {TextLanguage::Other, "Ich warte um acht.", "Ich warte um acht."},
      {en, "Um.", ""},
      // An interjection that makes one expression with the next word stays.
      {fr, "Eh bien, on verra.", "Eh bien, on verra."},
      {fr, "Ah bon ? Je ne savais pas.", "Ah bon ? Je ne savais pas."},
      {fr, "ah oui je vois, eh non pas lui", "ah oui je vois, eh non pas lui"},
      {fr, "Ah d'accord, merci.", "Ah d'accord, merci."},
      {fr, "Eh, bien sûr.", "Bien sûr."},
      {fr, "euh bien sûr", "bien sûr"},
      {fr, "ah je sais pas", "je sais pas"},
  };
  for (const auto& c : cases) EXPECT_EQ(remove_pure_fillers(c.in, c.language), c.out) << c.in;
}

}  // namespace
}  // namespace brindlow::text::filler
