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
      {en, "Um, so uh we ship", "So we ship"},
      {fr, "il a bu du umami", "il a bu du umami"},
      {fr, "euh   voilà\tbon", "voilà bon"},
      // The comma of a removed filler goes with it, and the capital it held
      // moves on.
      {en, "Um, I think so.", "I think so."},
      {en, "Well, um, I guess so.", "Well, I guess so."},
      {fr, "Euh, je ne sais pas.", "Je ne sais pas."},
      {es, "Eh, ¿qué pasa?", "¿Qué pasa?"},
      {en, "Uh-huh, that's right.", "Uh-huh, that's right."},
      {en, "So, um.", "So."},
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
      {fr, "heu je sais pas", "je sais pas"},
  };
  for (const auto& c : cases) EXPECT_EQ(remove_pure_fillers(c.in, c.language), c.out) << c.in;
}

// A sound is a filler only where it stands as one. An interjection that is
// part of the sentence, an acronym, a name, a unit after a number, a tag
// that asks, and the Portuguese article are the speaker's words, whatever
// language the text was taken for.
TEST(PureFillers, WordsThatOnlyLookLikeFillersStay) {
  struct Case {
    TextLanguage language;
    const char* in;
  };
  const auto en = TextLanguage::English;
  const auto fr = TextLanguage::French;
  const auto es = TextLanguage::Spanish;
  const auto pt = TextLanguage::Portuguese;
  const Case cases[] = {
      {en, "Ah, but that is the point."},
      {en, "Ah well, never mind."},
      {en, "Nice weather, eh?"},
      {fr, "Bah, tant pis pour lui."},
      {fr, "C'est bien, hein ?"},
      {fr, "Tu viens, hein?"},
      {pt, "Ah, é verdade."},
      {es, "Ah, ya entiendo."},
      {es, "Vale, ¿eh?"},
      {en, "The UM team won the cup."},
      {en, "UH researchers met in Honolulu."},
      {en, "Tell Ah Lee to call me."},
      {en, "Leave five mm of space."},
      {en, "Cut it to twelve mm exactly."},
      {es, "Deja dos mm de margen."},
      // "um" before a noun, inside a clause, is the article, even where the
      // English list runs.
      {en, "Ele abriu um arquivo do sistema."},
      {en, "Abri um arquivo do sistema."},
      {TextLanguage::Other, "Comprei um livro ontem."},
      {fr, "Il a pris um café."},
  };
  for (const auto& c : cases) EXPECT_EQ(remove_pure_fillers(c.in, c.language), c.in) << c.in;
}

// Between commas a filler takes one of them along; at the end, the comma
// before it. A word that opens the sentence keeps its own comma ("Well,").
TEST(PureFillers, AFillerTakesItsCommaAlong) {
  struct Case {
    TextLanguage language;
    const char* in;
    const char* out;
  };
  const auto en = TextLanguage::English;
  const auto fr = TextLanguage::French;
  const auto es = TextLanguage::Spanish;
  const Case cases[] = {
      {en, "The plan is, uh, simple.", "The plan is simple."},
      {en, "I was, um, wondering", "I was wondering"},
      {en, "Call me, um", "Call me"},
      {en, "Call me, um.", "Call me."},
      {en, "We could, erm, try again later, hmm", "We could try again later"},
      {en, "I was um wondering", "I was wondering"},
      {en, "It's um the second one", "It's the second one"},
      {fr, "Le plan est, euh, simple.", "Le plan est simple."},
      {fr, "Je pense, euh", "Je pense"},
      {es, "El plan es, eh, sencillo.", "El plan es sencillo."},
      {es, "Te llamo mañana, eh", "Te llamo mañana"},
      {en, "Well, um, I guess so.", "Well, I guess so."},
      {en, "So, uh, we ship.", "So, we ship."},
  };
  for (const auto& c : cases) EXPECT_EQ(remove_pure_fillers(c.in, c.language), c.out) << c.in;
}

}  // namespace
}  // namespace brindlow::text::filler
