/*
 * Runs tables of short texts through fix_punctuation_with_audio and compares the whole output, so
 * spacing, the first capital, the final mark and e-mail line breaks are checked together. The
 * category passed in decides how much is done: code comes back untouched, chat gets spacing only,
 * prose gets a capital and a final mark, and e-mail also gets its layout. The language argument,
 * where a test passes one, selects how questions and unfinished endings are read. With
 * std::nullopt as audio the words alone settle the final mark; with samples, the silence at their
 * end can withhold it. The last two tests cover punctuation_audio_cue, which decides whether audio
 * is handed on at all, and capitalize_first on its own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "text/punctuation.h"

namespace brindlow::text::punctuation {
namespace {

// One row of a table that varies the category and passes no language. The members are in the order
// the brace initialisers use, so reordering them breaks the rows. The pointers refer to string
// literals, which live as long as the program, so a row owns nothing.
struct Case {
  AppContextCategory category;
  const char* in;
  const char* out;
};

TEST(FixPunctuation, WithoutSamples) {
  // Most rows mix several steps. "the plan is  set ,really" loses its double blank and the blank
  // before the comma, gains one after the comma, then takes a capital and a full stop. "what time
  // is it" appears twice: Chat leaves it alone, while Document gives the capital and the question
  // mark. A trailing comma counts as a mark, so "ok, " loses only its last blank and gains no
  // stop. Empty quotes hold no mark, so the stop goes after them.
  const Case cases[] = {
      // Code is left alone, spacing included; Chat gets spacing only.
      {AppContextCategory::Code, "hello  world", "hello  world"},
      {AppContextCategory::Chat, "  see you  soon !", "see you soon!"},
      {AppContextCategory::Chat, "what time is it", "what time is it"},
      // A final mark where the sentence is finished.
      {AppContextCategory::Document, "what time is it", "What time is it?"},
      {AppContextCategory::Document, "send the file", "Send the file."},
      {AppContextCategory::Notes, "pourquoi pas", "Pourquoi pas?"},
      {AppContextCategory::Unknown, "est-ce que tu viens", "Est-ce que tu viens?"},
      // None after an open ending, a hedge, or a mark already there.
      {AppContextCategory::Document, "I went to the", "I went to the"},
      // A hedge closes a finished thought; only trailing off leaves it open.
      {AppContextCategory::Document, "we could meet you know", "We could meet you know."},
      {AppContextCategory::Document, "on verra du coup", "On verra du coup."},
      {AppContextCategory::Document, "and then anyway", "And then anyway."},
      {AppContextCategory::Document, "it was kind of", "It was kind of"},
      {AppContextCategory::Document, "okay", "Okay."},
      {AppContextCategory::Document, "ok, ", "Ok,"},
      {AppContextCategory::Document, "done …", "Done…"},
      {AppContextCategory::Document, "c'est fini avec -", "C'est fini avec -"},
      {AppContextCategory::Document, "the plan is  set ,really", "The plan is set,really."},
      // A mark inside the closing quote or bracket already ends the sentence.
      {AppContextCategory::Document, "He said, \"I'm tired.\"", "He said, \"I'm tired.\""},
      {AppContextCategory::Document, "She asked \u201cwhy?\u201d", "She asked \u201cwhy?\u201d"},
      {AppContextCategory::Document, "(see the notes.)", "(see the notes.)"},
      {AppContextCategory::Document, "he said \"no\"", "He said \"no\"."},
      {AppContextCategory::Document, "\"\"", "\"\"."},
      // Blank text comes back as it was.
      {AppContextCategory::Document, "   ", "   "},
      {AppContextCategory::Document, "", ""},
      // The first letter takes its full upper-case form.
      {AppContextCategory::Document, "ßtraße ist lang", "SStraße ist lang."},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the failing rows. The
    // input is streamed into the message because the macro would otherwise show only the two
    // outputs, not the text that led to them.
    EXPECT_EQ(fix_punctuation_with_audio(c.in, c.category, std::nullopt), c.out) << c.in;
  }
}

// A question mark only for a question: a statement or an exclamation that
// opens with a question word ends with a full stop.
TEST(FixPunctuation, QuestionMarkOnlyForAQuestion) {
  const Case cases[] = {
      {AppContextCategory::Document, "When we got there it was closed", "When we got there it was closed."},
      {AppContextCategory::Document, "What a mess", "What a mess."},
      {AppContextCategory::Document, "How I love this", "How I love this."},
      {AppContextCategory::Document, "Where the river bends the road ends", "Where the river bends the road ends."},
      {AppContextCategory::Document, "Who we are matters more", "Who we are matters more."},
      {AppContextCategory::Document, "Quand je suis arriv\u00e9 c'\u00e9tait ferm\u00e9",
       "Quand je suis arriv\u00e9 c'\u00e9tait ferm\u00e9."},
      {AppContextCategory::Document, "Quelle belle journ\u00e9e", "Quelle belle journ\u00e9e."},
      {AppContextCategory::Document, "Ou alors on part demain", "Ou alors on part demain."},
      {AppContextCategory::Document, "Como siempre llegó tarde", "Como siempre llegó tarde."},
      {AppContextCategory::Document, "Que tengas un buen día", "Que tengas un buen día."},
      {AppContextCategory::Document, "Cuando llueve me quedo en casa", "Cuando llueve me quedo en casa."},
      // "Which", "what", "who" and "how" that take up what was said, name a
      // clause or link two statements; "when" and "where" before a count.
      {AppContextCategory::Document, "Which is to say that the function copies its argument by value",
       "Which is to say that the function copies its argument by value."},
      {AppContextCategory::Document, "Which is why we left early", "Which is why we left early."},
      {AppContextCategory::Document, "Which was not the plan", "Which was not the plan."},
      {AppContextCategory::Document, "Which would be nice", "Which would be nice."},
      {AppContextCategory::Document, "Which means we need another day", "Which means we need another day."},
      {AppContextCategory::Document, "Which brings me to the budget", "Which brings me to the budget."},
      {AppContextCategory::Document, "What I mean is that it works", "What I mean is that it works."},
      {AppContextCategory::Document, "How we got here is a long story", "How we got here is a long story."},
      {AppContextCategory::Document, "What is done is done", "What is done is done."},
      {AppContextCategory::Document, "What is worth doing is worth doing right",
       "What is worth doing is worth doing right."},
      {AppContextCategory::Document, "What's more, the shop was closed", "What's more, the shop was closed."},
      {AppContextCategory::Document, "What is worse he never called", "What is worse he never called."},
      {AppContextCategory::Document, "When many people left the hall went quiet",
       "When many people left the hall went quiet."},
      {AppContextCategory::Document, "Where much of it is kept nobody knows", "Where much of it is kept nobody knows."},
      {AppContextCategory::Document, "Ce qui veut dire que tout est pr\u00eat", "Ce qui veut dire que tout est pr\u00eat."},
      {AppContextCategory::Document, "Lo que quiere decir que no viene", "Lo que quiere decir que no viene."},
      {AppContextCategory::Document, "O que significa que est\u00e1 pronto", "O que significa que est\u00e1 pronto."},
      {AppContextCategory::Document, "Quem est\u00e1 na chuva \u00e9 para se molhar",
       "Quem est\u00e1 na chuva \u00e9 para se molhar."},
      {AppContextCategory::Document, "Como s\u00e3o dois, cada um leva um", "Como s\u00e3o dois, cada um leva um."},
      {AppContextCategory::Document, "Como es l\u00f3gico, nadie vino", "Como es l\u00f3gico, nadie vino."},
      {AppContextCategory::Document, "Como era de esperar lleg\u00f3 tarde", "Como era de esperar lleg\u00f3 tarde."},
      // Questions keep their mark.
      {AppContextCategory::Document, "Which is better", "Which is better?"},
      {AppContextCategory::Document, "Which one do you want", "Which one do you want?"},
      {AppContextCategory::Document, "Which is the fastest way home", "Which is the fastest way home?"},
      {AppContextCategory::Document, "Which is cheaper", "Which is cheaper?"},
      {AppContextCategory::Document, "Which would you prefer", "Which would you prefer?"},
      {AppContextCategory::Document, "Which has the most votes", "Which has the most votes?"},
      {AppContextCategory::Document, "What is the point if it is broken", "What is the point if it is broken?"},
      {AppContextCategory::Document, "What is wrong with the way it is", "What is wrong with the way it is?"},
      {AppContextCategory::Document, "What's more important", "What's more important?"},
      {AppContextCategory::Document, "Who is coming on Friday", "Who is coming on Friday?"},
      {AppContextCategory::Document, "Quem est\u00e1 a\u00ed", "Quem est\u00e1 a\u00ed?"},
      {AppContextCategory::Document, "Como foi a viagem", "Como foi a viagem?"},
      {AppContextCategory::Document, "Is the dentist still open on Friday", "Is the dentist still open on Friday?"},
      {AppContextCategory::Document, "Does your train stop here", "Does your train stop here?"},
      {AppContextCategory::Document, "Had the train been late we would have missed it",
       "Had the train been late we would have missed it."},
      {AppContextCategory::Document, "When is the next train", "When is the next train?"},
      {AppContextCategory::Document, "What's the plan", "What's the plan?"},
      {AppContextCategory::Document, "How many people came", "How many people came?"},
      {AppContextCategory::Document, "Where did you park", "Where did you park?"},
      {AppContextCategory::Document, "Quel est ton nom", "Quel est ton nom?"},
      {AppContextCategory::Document, "Pourquoi tu pars", "Pourquoi tu pars?"},
      {AppContextCategory::Document, "Dónde está la estación", "Dónde está la estación?"},
      {AppContextCategory::Document, "Por que você saiu", "Por que você saiu?"},
      {AppContextCategory::Document, "did they call back", "Did they call back?"},
      {AppContextCategory::Document, "are we late again", "Are we late again?"},
  };
  for (const Case& c : cases) {
    // No language is passed, so the parameter's default applies and English, French, Spanish and
    // Portuguese rows all go through the same call. A rule added for one of them must hold for the
    // others here too.
    EXPECT_EQ(fix_punctuation_with_audio(c.in, c.category, std::nullopt), c.out) << c.in;
  }
}

// Each language's question forms, read in that language: an inverted
// French verb, an auxiliary before any subject, a question after an opening
// phrase, the question words of Spanish, French and Portuguese, a negative
// question; and the statements that open like one.
TEST(FixPunctuation, QuestionFormsOfEachLanguage) {
  // A row that names its language in place of a category; the loop below uses Document throughout.
  // The language is also put in the failure message, since the same words can be right in one
  // language and wrong in another.
  struct LanguageCase {
    const char* language;
    const char* in;
    const char* out;
  };
  // The same form can go either way, so the rows set the cases against each other. "avez-vous
  // fini" is an inverted question, while "reportez-vous au manuel" has the same hyphenated ending
  // and is an order. "should you call her" asks, but "should you need help, call us" is a
  // condition. A question may follow an opening phrase, as in "tom, is this yours", yet one set
  // between commas, as in "the results, did we have them, are too few", does not turn the sentence
  // into a question.
  const LanguageCase cases[] = {
      {"fr", "viens-tu demain", "Viens-tu demain?"},
      {"fr", "quand pars-tu", "Quand pars-tu?"},
      {"fr", "pourra-t-il venir", "Pourra-t-il venir?"},
      {"fr", "avez-vous fini", "Avez-vous fini?"},
      {"fr", "comment ça va", "Comment ça va?"},
      {"fr", "où tu vas comme ça", "Où tu vas comme ça?"},
      {"fr", "reportez-vous au manuel", "Reportez-vous au manuel."},
      {"fr", "assurez-vous que tout est prêt", "Assurez-vous que tout est prêt."},
      {"en", "can someone help", "Can someone help?"},
      {"en", "does anyone know the answer", "Does anyone know the answer?"},
      {"en", "tom, is this yours", "Tom, is this yours?"},
      {"en", "well, what do you think", "Well, what do you think?"},
      {"en", "isn't it lovely", "Isn't it lovely?"},
      {"en", "don't you want to come", "Don't you want to come?"},
      {"en", "do it by friday", "Do it by friday."},
      {"en", "should you need help, call us", "Should you need help, call us."},
      {"en", "should you call her", "Should you call her?"},
      {"en", "do this first, then call me", "Do this first, then call me."},
      {"en", "what's odd is that nobody came", "What's odd is that nobody came."},
      {"en", "which was my point", "Which was my point."},
      {"en", "the results, did we have them, are too few", "The results, did we have them, are too few."},
      {"en", "how long it takes depends on you", "How long it takes depends on you."},
      {"es", "cómo estás", "Cómo estás?"},
      {"es", "dónde vives", "Dónde vives?"},
      {"es", "cuánto cuesta el billete", "Cuánto cuesta el billete?"},
      {"es", "puedes usar el menú para abrir el archivo", "Puedes usar el menú para abrir el archivo."},
      {"es", "como te decía, mañana no puedo", "Como te decía, mañana no puedo."},
      {"pt", "onde fica a estação", "Onde fica a estação?"},
      {"pt", "aonde você vai", "Aonde você vai?"},
      {"pt", "qual é o seu nome", "Qual é o seu nome?"},
      {"pt", "o que é isso", "O que é isso?"},
      {"pt", "o que importa é competir", "O que importa é competir."},
      {"pt", "onde não há regras não há jogo", "Onde não há regras não há jogo."},
  };
  // The language goes in as the fourth argument, after the audio. The audio is std::nullopt, so a
  // missing mark in these rows can come only from the wording and not from a short pause.
  for (const auto& c : cases)
    EXPECT_EQ(fix_punctuation_with_audio(c.in, AppContextCategory::Document, std::nullopt, c.language), c.out)
        << c.language << ": " << c.in;
}

// A finished sentence gets its mark, whatever word it ends with; only one
// plainly unfinished in its own language stays open. One language's open
// word is another's ordinary one ("car", "an", "dos").
TEST(FixPunctuation, OnlyAPlainlyUnfinishedSentenceStaysOpen) {
  // A local type again, with the language first. It is separate from the one in the test above
  // because each is declared inside its own test body, so neither can be used in the other.
  struct LanguageCase {
    const char* language;
    const char* in;
    const char* out;
  };
  const LanguageCase cases[] = {
      {"en", "it is better than that", "It is better than that."},
      {"en", "turn it on", "Turn it on."},
      {"en", "what are you waiting for", "What are you waiting for?"},
      {"en", "we could do that as well", "We could do that as well."},
      {"en", "I think so", "I think so."},
      {"en", "bring apples, pears etc", "Bring apples, pears etc."},
      {"en", "I bought a new car", "I bought a new car."},
      {"en", "I went to the", "I went to the"},
      {"en", "salt and", "Salt and"},
      {"en", "it was kind of", "It was kind of"},
      {"fr", "je viens car", "Je viens car"},
      {"fr", "je parle de", "Je parle de"},
      {"fr", "c'est comme ça", "C'est comme ça."},
      {"fr", "il y en a un", "Il y en a un."},
      {"fr", "je viens d'en parler, du coup", "Je viens d'en parler, du coup."},
      {"fr", "le plan A, an", "Le plan A, an."},
      {"es", "hombre prevenido vale por dos", "Hombre prevenido vale por dos."},
      {"es", "creo que no", "Creo que no."},
      {"es", "pan y", "Pan y"},
      {"es", "vamos con", "Vamos con"},
      {"pt", "acho que sim", "Acho que sim."},
      {"pt", "comprei pão e", "Comprei pão e"},
      {"pt", "o livro da", "O livro da"},
      {"", "salt and", "Salt and"},
      {"", "he said no", "He said no."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fix_punctuation_with_audio(c.in, AppContextCategory::Document, std::nullopt, c.language), c.out)
        << c.language << ": " << c.in;
}

// The same words are sent with two lengths of silence on either side of the limit, so only the
// audio can explain the different results. The limit is inclusive: 420 ms is already enough for
// the mark, 400 ms is not.
TEST(FixPunctuation, TrailingSilenceDecidesTheFinalMark) {
  // One second of speech, then silence just under and just at 420 ms.
  const auto recording = [](std::size_t silent_samples) {
    // 16000 samples stand for one second, so the sample rate these tests assume is 16 kHz and one
    // millisecond is 16 samples. The level 0.2 has a power of 0.2² = 0.04, far above the 1e-6 of
    // the tail, so the speech part cannot be counted as silence.
    std::vector<float> samples(16000, 0.2f);
    // resize keeps the samples already there and fills only the added ones with the given value,
    // so the quiet part lands at the end, where trailing silence is measured. Filling with zeros
    // would also be silent but would not test a tail with some noise in it.
    samples.resize(samples.size() + silent_samples, 0.001f);  // 0.001² = 1e-6: silent
    return samples;
  };
  const std::vector<float> short_pause = recording(6400);  // 400 ms
  // 6720 / 16 = 420 ms, against 6400 / 16 = 400 ms above. Both vectors are named locals because a
  // span only views their memory, so they must outlive the calls that read them.
  const std::vector<float> stop = recording(6720);         // 420 ms
  // After the short pause the speaker may still go on, so the stop is withheld although the
  // wording is finished. The capital does not depend on the audio and is applied all the same.
  EXPECT_EQ(fix_punctuation_with_audio("send the file now please", AppContextCategory::Document,
                                       std::span<const float>(short_pause)),
            "Send the file now please");
  EXPECT_EQ(fix_punctuation_with_audio("send the file now please", AppContextCategory::Document,
                                       std::span<const float>(stop)),
            "Send the file now please.");
  // All-silent audio allows the mark; an empty recording has no silence.
  std::vector<float> all_silent(7000, 0.0f);
  // 7000 / 16 = 437.5 ms, which is over the limit although no speech comes before it. The silence
  // is therefore counted back from the end without needing a loud part to stop at.
  EXPECT_EQ(fix_punctuation_with_audio("why not", AppContextCategory::Document, std::span<const float>(all_silent)),
            "Why not?");
  std::vector<float> none;
  // An empty span is not the same as std::nullopt. Nullopt means no audio is known and the words
  // decide; an empty span is audio with 0 ms of silence, which is under the limit, so the question
  // mark is withheld. A caller without a recording has to pass nullopt.
  EXPECT_EQ(fix_punctuation_with_audio("why not", AppContextCategory::Document, std::span<const float>(none)),
            "Why not");
}

TEST(FixPunctuation, EmailLayout) {
  // The first row goes through the whole layout: the text up to the comma becomes the salutation,
  // a blank line follows, the body starts with a new capital, and "best regards" is a sentence of
  // its own, so it moves to its own paragraph and takes the final stop. "we tried, best" keeps one
  // line because a comma does not start a sentence. In "see you soon\nbest" the single line break
  // becomes a blank line, and only the end of the text gets a mark, so "See you soon" has none.
  const Case cases[] = {
      {AppContextCategory::Email, "hello team, thanks for the update. best regards",
       "Hello team,\n\nThanks for the update.\n\nBest regards."},
      {AppContextCategory::Email, "bonjour je voulais savoir", "Bonjour je voulais savoir."},
      {AppContextCategory::Email, "bonjour, je voulais savoir", "Bonjour,\n\nJe voulais savoir."},
      {AppContextCategory::Email, "dear anna, see attached. kind regards,", "Dear anna,\n\nSee attached.\n\nKind regards,"},
      {AppContextCategory::Email, "merci pour tout ! bien cordialement", "Merci pour tout!\n\nBien cordialement."},
      {AppContextCategory::Email, "good morning team, the build is green. cheers",
       "Good morning team,\n\nThe build is green.\n\nCheers."},
      // The salutation runs to its comma, however many words it has.
      {AppContextCategory::Email, "bonjour \u00e0 tous, voici le compte rendu.",
       "Bonjour \u00e0 tous,\n\nVoici le compte rendu."},
      {AppContextCategory::Email, "Dear Sir or Madam, please find my application attached.",
       "Dear Sir or Madam,\n\nPlease find my application attached."},
      {AppContextCategory::Email, "hola a todos, la reuni\u00f3n es el lunes.",
       "Hola a todos,\n\nLa reuni\u00f3n es el lunes."},
      {AppContextCategory::Email, "Ol\u00e1 a todos, segue o relat\u00f3rio.",
       "Ol\u00e1 a todos,\n\nSegue o relat\u00f3rio."},
      // A name set off after the greeting's comma is the one greeted.
      {AppContextCategory::Email, "Hey, Jim, it's me from the laundromat.",
       "Hey, Jim,\n\nIt's me from the laundromat."},
      {AppContextCategory::Email, "Hey, buddy, we went from kilotons to megatons.",
       "Hey, buddy,\n\nWe went from kilotons to megatons."},
      {AppContextCategory::Email, "Hola, Carmen, te mando el informe.", "Hola, Carmen,\n\nTe mando el informe."},
      {AppContextCategory::Email, "Hello, the build is green, thanks.", "Hello,\n\nThe build is green, thanks."},
      // A sentence that only begins with a greeting word is no salutation.
      {AppContextCategory::Email, "hello there is a problem with the build.",
       "Hello there is a problem with the build."},
      {AppContextCategory::Email, "hi team the build is green", "Hi team the build is green."},
      {AppContextCategory::Email, "Hey that was quick, thanks.", "Hey that was quick, thanks."},
      {AppContextCategory::Email, "Bonsoir tout le monde est parti, sauf moi.",
       "Bonsoir tout le monde est parti, sauf moi."},
      {AppContextCategory::Email, "see you soon\nbest", "See you soon\n\nBest."},
      // A formula is a closing only as a sentence of its own or at the start
      // of the last line, never as the tail of a sentence.
      {AppContextCategory::Email, "I did my best", "I did my best."},
      {AppContextCategory::Email, "give them my kind regards", "Give them my kind regards."},
      {AppContextCategory::Email, "hello team thanks for the update best regards",
       "Hello team thanks for the update best regards."},
      {AppContextCategory::Email, "thanks kind regards", "Thanks kind regards."},
      {AppContextCategory::Email, "we tried, best", "We tried, best."},
      // A salutation with nothing after it stays on its line, and a text that
      // is only a formula is not split into two.
      {AppContextCategory::Email, "hello team, ", "Hello team,"},
      {AppContextCategory::Email, "best regards", "Best regards."},
      {AppContextCategory::Email, "bien cordialement", "Bien cordialement."},
      // The layout is for e-mail only.
      {AppContextCategory::Document, "hello team thanks for the update best regards",
       "Hello team thanks for the update best regards."},
  };
  for (const Case& c : cases) {
    // The category comes from the row because the last one repeats an e-mail text as Document,
    // which must stay on one line. Without that row, a layout applied to prose in general would go
    // unnoticed.
    EXPECT_EQ(fix_punctuation_with_audio(c.in, c.category, std::nullopt), c.out) << c.in;
  }
}

// The cue has three conditions, and they must hold together: a prose category, at least seven
// words and at least three seconds of sound. The negative checks for words and length each miss by
// the smallest step, so a limit moved by one or a comparison made strict fails here.
TEST(PunctuationAudioCue, OnlyProseLongEnoughGetsTheAudio) {
  // 48000 samples at 16 kHz are exactly three seconds, and the vector below is one sample short of
  // that. The samples are all zero, so the cue looks at how long the audio is and not at whether
  // anything is heard in it.
  const std::vector<float> three_s(48000, 0.0f);
  const std::vector<float> short_audio(47999, 0.0f);
  const char* seven = "one two three four five six seven";
  const char* six = "one two three four five six";
  // Both limits are met exactly here, seven words and 48000 samples, so they are inclusive.
  // Unknown counts as prose in the next check, as it does for the final mark.
  EXPECT_TRUE(punctuation_audio_cue(seven, AppContextCategory::Document, three_s).has_value());
  EXPECT_TRUE(punctuation_audio_cue(seven, AppContextCategory::Unknown, three_s).has_value());
  // Six words are refused even though the audio is long enough; the next check turns this round,
  // with enough words and one sample too few.
  EXPECT_FALSE(punctuation_audio_cue(six, AppContextCategory::Notes, three_s).has_value());
  EXPECT_FALSE(punctuation_audio_cue(seven, AppContextCategory::Browser, short_audio).has_value());
  // Words and audio both pass for these three, so the category alone refuses them. Email is among
  // them although it gets a capital and a final mark in the layout test: having its punctuation
  // fixed does not mean a text gets the audio cue.
  for (const auto category : {AppContextCategory::Code, AppContextCategory::Email, AppContextCategory::Chat}) {
    EXPECT_FALSE(punctuation_audio_cue(seven, category, three_s).has_value());
  }
}

TEST(CapitalizeFirst, FullUpperCaseOfTheFirstCharacterOnly) {
  // One character becomes two, so the result can be longer than the input and the letter cannot be
  // overwritten in place. The "x" after it stays small.
  EXPECT_EQ(capitalize_first("ßx"), "SSx");
  // The first letter takes two bytes in UTF-8, so it has to be read as a whole character; changing
  // the first byte alone would do nothing useful. The second word keeps its small letter.
  EXPECT_EQ(capitalize_first("éte été"), "Éte été");
  EXPECT_EQ(capitalize_first("already Up"), "Already Up");
  // A digit has no upper case and comes back as it is. The search does not move on to the next
  // letter, or this would give "1St".
  EXPECT_EQ(capitalize_first("1st"), "1st");
  EXPECT_EQ(capitalize_first(""), "");
}

}  // namespace
}  // namespace brindlow::text::punctuation
