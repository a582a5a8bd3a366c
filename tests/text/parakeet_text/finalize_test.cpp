#include <gtest/gtest.h>

#include <barrier>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "text/parakeet_text/finalize.h"
#include "text/parakeet_text/patterns.h"

namespace brindlow::text::parakeet_text {
namespace {

struct FinalizeCase {
  const char* in;
  const char* language;
  const char* out;
};

void expect_all(std::initializer_list<FinalizeCase> cases) {
  for (const auto& c : cases)
    EXPECT_EQ(finalize_parakeet_text_with_profile(c.in, c.language), c.out) << c.language << ": " << c.in;
}

TEST(FinalizeParakeetText, NameRepairs) {
  expect_all({
      {"parakit v three", "de", "Parakeet V3"},
      {"the parakeet de v trois", "fr", "The Parakeet V3"},
      {"git hub and open ai", "de", "GitHub and OpenAI"},
      {"I use brindlo and Brendlow", "de", "I use Brindlow and Brindlow"},
      // A letter before a number word is a code; the article "a" and the
      // pronoun "I" are words, unless spelled letters stand beside them or
      // the recogniser wrote "A" as a capital inside a sentence.
      {"paper size A four", "de", "Paper size A4"},
      {"paper size A four", "en", "Paper size A4"},
      {"b one a two", "de", "B1 A2"},
      {"press b a one", "de", "Press b A1"},
      {"a one b", "de", "A1 b"},
      {"give it a seven", "en", "Give it a seven"},
      {"give it a seven", "de", "Give it a seven"},
      {"take a ten minute break", "en", "Take a 10 minute break"},
      {"take a ten minute break", "de", "Take a ten minute break"},
      {"i need a one", "de", "I need a one"},
      {"a four sheet", "de", "A four sheet"},
      {"Done. A four sheet", "de", "Done. A four sheet"},
      {"File cabinet: A four drawer", "en", "File cabinet: A four drawer"},
      {"Da y ten, y harás bien.", "es", "Da y ten, y harás bien."},
      {"Y ten cuidado.", "es", "Y ten cuidado."},
      {"o ten paciencia", "es", "O ten paciencia"},
      {"modelo y ten", "de", "Modelo Y10"},
      {"and I one hundred percent agree", "de", "And I one hundred percent agree"},
      {"and i two", "de", "And i two"},
      // A letter after an apostrophe is part of its word.
      {"it's two thirty pm", "en", "It's 2:30 pm"},
      {"it\u2019s two", "de", "It\u2019s two"},
      {"aujourd hui", "fr", "Aujourd'hui"},
      {"aujourd hui", "de", "Aujourd hui"},
      // "v tree" is the version only beside the model's name.
      {"v three", "de", "V3"},
      {"v tree", "de", "V tree"},
      {"the parakeet model, v tree", "de", "The Parakeet model, V3"},
  });
}

// A letter joins the number after it only where the two are spelled as a
// code; a letter that is a word of the sentence, or a number that counts the
// word after it, stays as said.
TEST(FinalizeParakeetText, LetterCodesOnlyWhereSpelled) {
  expect_all({
      {"take vitamin D two times a day", "en", "Take vitamin D 2 times a day"},
      {"we dropped plan A three days ago", "en", "We dropped plan A 3 days ago"},
      {"press X two times", "de", "Press X two times"},
      {"she got grade B four years in a row", "de", "She got grade B four years in a row"},
      {"il y a six semaines", "fr", "Il y a six semaines"},
      {"il y a six heures que j'attends", "fr", "Il y a six heures que j'attends"},
      {"il y a six mois", "de", "Il y a six mois"},
      {"la opción B ten en cuenta", "es", "La opción B ten en cuenta"},
      {"toma la ruta C ten cuidado", "es", "Toma la ruta C ten cuidado"},
      // Codes: a paper size, a seat, a road, a vitamin, a key.
      {"print it on A four paper", "en", "Print it on A4 paper"},
      {"seat B twelve is free", "en", "Seat B12 is free"},
      {"take the M one north", "en", "Take the M1 north"},
      {"vitamin B twelve", "en", "Vitamin B12"},
      {"la vitamine B six", "fr", "La vitamine B6"},
      {"press F five", "de", "Press F5"},
      // A compound, or a letter that abbreviates a word before a mark.
      {"Automobile, n.: A four-wheeled vehicle", "en", "Automobile, n.: A four-wheeled vehicle"},
      {"a one-way street", "de", "A one-way street"},
  });
}

// A run of the same number word is digits read out, in every language and
// under every setting: no digit goes.
TEST(FinalizeParakeetText, RepeatedNumberWordsAreDigits) {
  expect_all({
      {"le code est neuf neuf neuf un", "fr", "Le code est neuf neuf neuf un"},
      {"le code est neuf neuf neuf un", "en", "Le code est neuf neuf neuf un"},
      {"le code est neuf neuf neuf un", "de", "Le code est neuf neuf neuf un"},
      {"composez le zéro zéro zéro deux", "fr", "Composez le zéro zéro zéro deux"},
      {"mi clave es siete siete siete dos", "es", "Mi clave es siete siete siete dos"},
      {"marca el cero cero cero uno", "es", "Marca el cero cero cero uno"},
      {"o código é nove nove nove um", "pt", "O código é nove nove nove um"},
      {"a senha é três três três quatro", "pt", "A senha é três três três quatro"},
      {"the code is vingt-deux vingt-deux vingt-deux", "en", "The code is vingt-deux vingt-deux vingt-deux"},
      {"dial nine nine nine one", "de", "Dial nine nine nine one"},
  });
}

TEST(FinalizeParakeetText, LanguageBranches) {
  ::unsetenv("BRINDLOW_ENABLE_TARGETED_FRENCH_PARAKEET_REWRITES");
  expect_all({
      // English: the artefact pass and the phrase repairs that only ever
      // meet the recogniser's mistakes.
      {"the recording took one or 2 minutes in a poll. voice", "en",
       "The recording took one or two minutes in a polished voice"},
      {"one or 2 minutes", "en", "One or two minutes"},
      {"Oh, oh, oh, I almost forgot", "en", "Oh, oh, oh, I almost forgot"},
      {"we met at nine. Thirty people showed up", "en", "We met at nine. Thirty people showed up"},
      // The code is exact: other spellings get the generic rules only.
      {"open i said", "EN", "Open i said"},
      {"Creer un compte", "fr-FR", "Creer un compte"},
      {"open i said", "", "Open i said"},
      // French.
      {"qu est ce que c est", "fr", "Qu'est-ce que c'est"},
      {"les problemes de securite", "fr", "Les problèmes de sécurité"},
      {"and les enfants", "fr", "Et les enfants"},
      // Spanish and Portuguese tables.
      {"un 30 % a las 10 : 30", "es", "Un 30% a las 10:30"},
      {"Foi ótimo, okay.", "pt", "Foi ótimo"},
      {"o 1o lugar", "pt", "O 1º lugar"},
      // The generic branch restores accents the French branch leaves plain.
      {"caf\xC3\x83\xC2\xA9 cr\xC3\x83\xC2\xA8me \xC3\x83\xC2\xA0", "de", "Café crème à"},
      {"caf\xC3\x83\xC2\xA9", "fr", "Cafe"},
      {"l\xC3\xA2\xE2\x82\xAC\xE2\x84\xA2" "eau , ok", "de", "L'eau, ok"},
      {"a : b", "de", "A : b"},
  });
}

// The English phrase repairs whose pattern is also grammatical English run
// only with the targeted rewrites switched on.
TEST(FinalizeParakeetText, GrammaticalPhraseRepairsOnlyWhenSwitchedOn) {
  constexpr const char* SWITCH = "BRINDLOW_ENABLE_TARGETED_ENGLISH_PARAKEET_REWRITES";
  struct SwitchCase {
    const char* in;
    const char* off;
    const char* on;
  };
  const SwitchCase cases[] = {
      {"she holds natural poses", "She holds natural poses", "She holds natural pauses"},
      {"let the recording become longer", "Let the recording become longer",
       "Let the recording becomes longer"},
      {"you cannot copy past the end", "You cannot copy past the end", "You cannot copy paste the end"},
      {"open i said copy past the natural poses", "Open i said copy past the natural poses",
       "OpenAI said copy paste the natural pauses"},
      // Always on.
      {"in a poll. voice", "In a polished voice", "In a polished voice"},
  };
  ::unsetenv(SWITCH);
  for (const auto& c : cases) EXPECT_EQ(finalize_parakeet_text_with_profile(c.in, "en"), c.off) << c.in;
  ::setenv(SWITCH, "1", 1);
  for (const auto& c : cases) EXPECT_EQ(finalize_parakeet_text_with_profile(c.in, "en"), c.on) << c.in;
  ::unsetenv(SWITCH);
}

TEST(FinalizeParakeetText, CommonTail) {
  expect_all({
      // Nothing usable.
      {"", "de", ""},
      {" \t\n ", "de", ""},
      {"Uh.", "de", ""},
      {"... ?", "en", ""},
      {"Mm-hmm.", "de", ""},
      {"'", "de", "'"},
      // Fillers between separators.
      {"uh uh hello", "de", "Hello"},
      {"so, uh, yes", "de", "So, yes"},
      {"so, ah, yes", "de", "So, ah, yes"},
      // Each language's own fillers, with their punctuation; the capital moves on.
      {"Um, I think so.", "en", "I think so."},
      {"Well, um, I guess so.", "en", "Well, I guess so."},
      {"Uh-huh, that's right.", "en", "Uh-huh, that's right."},
      {"Euh, je ne sais pas.", "fr", "Je ne sais pas."},
      {"Eh, \u00BFqu\u00E9 pasa?", "es", "\u00BFQu\u00E9 pasa?"},
      {"Tenho um carro novo.", "pt", "Tenho um carro novo."},
      {"Ich warte um acht.", "de", "Ich warte um acht."},
      {"Ben will join the call.", "en", "Ben will join the call."},
      {"ahead", "de", "Ahead"},
      // Trailing noise and runs of marks.
      {"Great. Thank you.", "de", "Great. Thank you."},
      {"Bien. Merci et", "fr", "Bien. Merci et"},
      {"c'est bon. Donc", "fr", "C'est bon."},
      {"Really?!", "de", "Really?"},
      {"Wait...", "de", "Wait..."},
      {"Wait\u2026", "de", "Wait\u2026"},
      {"Done. .", "de", "Done."},
      {"ok, mm-hmm", "de", "Ok"},
      // The closing patterns look only at the text's last words: each at the
      // widest it can reach, and after a long text.
      {"ok , mm-hmm .", "fr", "Ok"},
      {"ok. mm-hmm?!", "en", "Ok"},
      {"we are done. and", "en", "We are done."},
      // Asked or exclaimed, it is a sentence of its own.
      {"I said so. And?", "en", "I said so. And?"},
      {"il est parti. Alors !", "fr", "Il est parti. Alors!"},
      {"c'est fini ! donc", "fr", "C'est fini!"},
      {"Done . ! ?", "fr", "Done."},
      {(std::string(200, 'a') + " b c d e f g, mm-hmm").c_str(), "de", (std::string(1, 'A') + std::string(199, 'a') + " b c d e f g").c_str()},
      // Repeated words; a numeral is never collapsed, in any language.
      {"the the the cat", "de", "The cat"},
      {"the the the cat", "en", "The cat"},
      {"code 1 1 1 2", "de", "Code 1 1 1 2"},
      {"code 1 1 1 2", "en", "Code 1 1 1 2"},
      {"mon numéro est le 06 06 06 12 34", "fr", "Mon numéro est le 06 06 06 12 34"},
      {"at 10:30, 10:30, 10:30", "es", "At 10:30, 10:30, 10:30"},
      {"A4 A4 A4 paper", "de", "A4 A4 A4 paper"},
      {"very very good", "de", "Very very good"},
      {"No, no, no.", "de", "No, no, no."},
      {"No. No. No.", "de", "No. No. No."},
      {"(no no no)", "de", "(no no no)"},
      {"(the the the cat)", "de", "(the cat)"},
      // Layout and the first letter.
      {"one\ntwo\nthree", "de", "One two three"},
      {"hello\nworld", "de", "Hello\nworld"},
      {"  a   b  ", "de", "A b"},
      {"élan", "de", "Élan"},
      {"ßx", "de", "SSx"},
      {"3 pommes", "de", "3 pommes"},
      {"\xFF" "abc", "de", "\uFFFD" "abc"},
      // A final run of marks is cut at any length.
      {("Done" + std::string(2'000, '!')).c_str(), "de", "Done!"},
      {("Done" + std::string(100'000, '?')).c_str(), "en", "Done?"},
  });
}

// A word of courtesy that closes what the person said is theirs; alone it is
// what the recogniser makes of silence.
TEST(FinalizeParakeetText, ClosingCourtesyStays) {
  expect_all({
      {"See you Monday. Thanks!", "en", "See you Monday. Thanks!"},
      {"I got the parcel. Thank you.", "en", "I got the parcel. Thank you."},
      {"Je passe demain. Merci.", "fr", "Je passe demain. Merci."},
      {"Nos vemos el lunes. Gracias.", "es", "Nos vemos el lunes. Gracias."},
      {"Chego \u00e0s oito. Obrigado.", "pt", "Chego \u00e0s oito. Obrigado."},
      {"Is that the plan? Yeah.", "en", "Is that the plan? Yeah."},
      {"We won the match! Thanks", "de", "We won the match! Thanks"},
      {"Thank you.", "en", ""},
      {"Merci.", "fr", ""},
      {"Thanks!", "auto", ""},
      {"thank you very much for the flowers", "en", "Thank you very much for the flowers"},
  });
}

// 24-hour times spoken with a two-word hour keep the hour whole.
TEST(FinalizeParakeetText, TwoWordHours) {
  expect_all({
      {"at twenty three fifty nine", "en", "At 23:59"},
      {"twenty two twenty two tonight", "en", "22:22 tonight"},
      {"at twenty one thirty", "en", "At 21:30"},
      {"at eighteen twenty five", "en", "At 18:25"},
      {"at twenty fifteen", "en", "At 20:15"},
  });
}

// The same word arrives precomposed or as a letter and a combining mark; the
// rules see one spelling.
TEST(FinalizeParakeetText, TextIsComposedBeforeTheRules) {
  expect_all({
      {"cafe\u0301 cafe\u0301 cafe\u0301 ici", "de", "Café café café ici"},
      {"e\u0301lan", "de", "\u00C9lan"},
      {"le probleme de se\u0301curite\u0301", "fr", "Le problème de sécurité"},
  });
}

TEST(FinalizeParakeetText, RepeatedWordCollapse) {
  EXPECT_EQ(collapse_repeated_words("No no"), "No no");
  EXPECT_EQ(collapse_repeated_words("a\nb"), "a\nb");
  EXPECT_EQ(collapse_repeated_words("- - - x"), "- - - x");
  // Only a word the language never says twice is a stutter; the commas
  // between its repeats go with them, other marks stay.
  EXPECT_EQ(collapse_repeated_words("the, the, the cat", TextLanguage::English), "the cat");
  EXPECT_EQ(collapse_repeated_words("I I I think.", TextLanguage::English), "I think.");
  EXPECT_EQ(collapse_repeated_words("le le le chat", TextLanguage::French), "le chat");
  EXPECT_EQ(collapse_repeated_words("Je je je pense", TextLanguage::French), "Je pense");
  EXPECT_EQ(collapse_repeated_words("(the) the the then", TextLanguage::English), "(the) then");
  EXPECT_EQ(collapse_repeated_words("the the. The end", TextLanguage::English), "the. The end");
}

// What a person repeats on purpose is what they said: emphasis, with or
// without commas, of any length, laughter and set phrases, in every
// language; and the stutter of a short function word still goes.
TEST(FinalizeParakeetText, EmphasisStaysAndStuttersGo) {
  expect_all({
      {"It is very, very, very cold.", "en", "It is very, very, very cold."},
      {"No, no, no, not that one.", "en", "No, no, no, not that one."},
      {"Ha ha ha", "en", "Ha ha ha"},
      {"blah blah blah", "en", "Blah blah blah"},
      {"Run, run, run!", "en", "Run, run, run!"},
      {"knock knock knock, who's there", "en", "Knock knock knock, who's there"},
      {"go go go, now", "de", "Go go go, now"},
      {"Oui oui OUI! oui", "fr", "Oui oui OUI! oui"},
      {"c'est très très très bien", "fr", "C'est très très très bien"},
      {"Ça ça ça va", "fr", "Ça ça ça va"},
      {"no, no, no, así no", "es", "No, no, no, así no"},
      {"jaja ja ja ja", "es", "Jaja ja ja ja"},
      {"não, não, não, assim não", "pt", "Não, não, não, assim não"},
      {"muito muito muito bom", "pt", "Muito muito muito bom"},
      // Stutters.
      {"I I I think so", "en", "I think so"},
      {"the the cat sat", "en", "The cat sat"},
      {"je je pense que oui", "fr", "Je pense que oui"},
      {"c'est la faute de de la pluie", "fr", "C'est la faute de la pluie"},
      {"el el perro ladra", "es", "El perro ladra"},
      {"eu eu eu acho que sim", "pt", "Eu acho que sim"},
  });
}

// Product and model names are repaired only where they cannot be an
// ordinary word: the bird, a written address, an option's value.
TEST(FinalizeParakeetText, ProductWordsInOrdinaryText) {
  expect_all({
      {"my parakeet sings every morning", "en", "My parakeet sings every morning"},
      {"mon parakeet chante", "fr", "Mon parakeet chante"},
      {"the parakit model is fast", "en", "The Parakeet model is fast"},
      {"the parakeet v three model", "en", "The Parakeet V3 model"},
      {"visit brindlow.com today", "en", "Visit brindlow.com today"},
      {"write to help@brindlow.com", "en", "Write to help@brindlow.com"},
      {"escríbenos a soporte@brindlow.es", "es", "Escríbenos a soporte@brindlow.es"},
      {"I opened brindlo and dictated", "en", "I opened Brindlow and dictated"},
      {"run it with -x two", "en", "Run it with -x two"},
      {"try the flag /v three", "en", "Try the flag /v three"},
      {"paper size A four", "en", "Paper size A4"},
  });
}

// Number words of one language are read only in text of that language:
// the Spanish "ten" is the verb, whatever letter stands before it.
TEST(FinalizeParakeetText, EnglishNumberWordsOnlyInEnglish) {
  expect_all({
      {"Ten cuidado y ten paciencia.", "es", "Ten cuidado y ten paciencia."},
      {"Sé fuerte y ten valor.", "es", "Sé fuerte y ten valor."},
      {"la opción B ten en cuenta", "es", "La opción B ten en cuenta"},
      {"o plano B one day", "pt", "O plano B one day"},
      {"Il a dit a two", "fr", "Il a dit a two"},
      {"la vitamine B six", "fr", "La vitamine B6"},
      {"give me a b two", "en", "Give me a B2"},
  });
}

TEST(FinalizeParakeetText, ConcurrentFirstUseCompilesEachPatternOnce) {
  constexpr int THREADS = 8;
  std::barrier start(THREADS);
  std::vector<std::string> results(THREADS);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      results[i] = finalize_parakeet_text_with_profile("qu est ce que c est , euh le probleme", "fr");
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, "Qu'est-ce que c'est, le problème");
  for (const auto* p : {&QU_EST_CE_QUE_PATTERN, &FRENCH_ELISION_PATTERN, &TRAILING_MM_HMM_PATTERN,
                        &DOUBLE_SPACE_PATTERN, &PARAKEET_V3_PATTERN}) {
    EXPECT_TRUE(p->is_compiled()) << p->pattern();
    EXPECT_EQ(p->compile_count(), 1) << p->pattern();
  }
}

}  // namespace
}  // namespace brindlow::text::parakeet_text
