#include <gtest/gtest.h>

#include <barrier>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "text/dictionary.h"
#include "support/log_capture.h"

namespace brindlow::text::dictionary {
namespace {

TEST(DeveloperVocabulary, RespellsWholeTermsOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"call the a p i now", "call the API now"},
      {"Git Hub", "GitHub"},
      {"user identifier", "userId"},
      {"the user id field", "the userId field"},
      {"json web tokens", "json web tokens"},
      {"a json web token.", "a JWT."},
      {"api api", "API API"},
      {"the_api", "the_api"},
      {"(api)", "(API)"},
      {"rapid", "rapid"},
      {"use state and use effect in react", "useState and useEffect in React"},
      {"ping me on linked in for a follow up", "ping me on LinkedIn for a follow-up"},
      {"node js, next js; sql", "Node.js, Next.js; SQL"},
      {"sales force then hub spot", "Salesforce then HubSpot"},
      {"nothing technical here", "nothing technical here"},
      // A respelled word that opens a sentence keeps its capital; a styled
      // name keeps its own.
      {"Follow up with the team.", "Follow-up with the team."},
      {"Done. Follow up tomorrow", "Done. Follow-up tomorrow"},
      {"Use state here. Git hub too", "useState here. GitHub too"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(apply_developer_vocabulary(in, VocabularyScope::Code), out) << in;
}

// Outside code, a spoken form that is also an ordinary word or phrase stays
// as spoken; a form that is never one is respelled wherever it stands.
TEST(DeveloperVocabulary, OrdinaryWordsStayOutsideCode) {
  struct Case {
    const char* in;
    const char* prose;
    const char* code;
  };
  const Case cases[] = {
      {"How did she react to the sequel?", "How did she react to the sequel?", "How did she React to the SQL?"},
      {"The sales force will follow up on Monday.", "The sales force will follow up on Monday.",
       "The Salesforce will follow-up on Monday."},
      {"We use state money and linked in the old road.", "We use state money and linked in the old road.",
       "We useState money and LinkedIn the old road."},
      {"The gong rang over the intercom during outreach week.",
       "The gong rang over the intercom during outreach week.",
       "The Gong rang over the Intercom during Outreach week."},
      {"Enter your user id and the access token from the letter.",
       "Enter your user id and the access token from the letter.",
       "Enter your userId and the accessToken from the letter."},
      {"A qt of milk, a hub spot and a sales loft.", "A qt of milk, a hub spot and a sales loft.",
       "A Qt of milk, a HubSpot and a Salesloft."},
      {"She sent the typescript of her novel to the publisher.",
       "She sent the typescript of her novel to the publisher.",
       "She sent the TypeScript of her novel to the publisher."},
      // Never ordinary words: the same in both.
      {"I wrote it in javascript and typescript", "I wrote it in JavaScript and typescript",
       "I wrote it in JavaScript and TypeScript"},
      {"the a p i is on git hub, see the sql", "the API is on GitHub, see the SQL", "the API is on GitHub, see the SQL"},
      {"node js and npm, linkedin and salesforce", "Node.js and npm, LinkedIn and Salesforce",
       "Node.js and npm, LinkedIn and Salesforce"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(apply_developer_vocabulary(c.in), c.prose) << c.in;
    EXPECT_EQ(apply_developer_vocabulary(c.in, VocabularyScope::Prose), c.prose) << c.in;
    EXPECT_EQ(apply_developer_vocabulary(c.in, VocabularyScope::Code), c.code) << c.in;
  }
}

// Outside a code editor a word in capitals is an acronym of its own: "NPM"
// in French prose is a financial term, not the package manager.
TEST(DeveloperVocabulary, AcronymsInCapitalsStayOutsideCode) {
  struct Case {
    const char* in;
    const char* prose;
    const char* code;
  };
  const Case cases[] = {
      {"Le NPM de la banque a baissé.", "Le NPM de la banque a baissé.", "Le npm de la banque a baissé."},
      {"El informe de NPM sale hoy.", "El informe de NPM sale hoy.", "El informe de npm sale hoy."},
      {"Our GITHUB ORG is new, the npm one too.", "Our GITHUB ORG is new, the npm one too.",
       "Our GitHub ORG is new, the npm one too."},
      // Written the row's way, or in lower case, it is the term.
      {"Run npm install, then call the API.", "Run npm install, then call the API.",
       "Run npm install, then call the API."},
      {"Npm and Github are down.", "Npm and GitHub are down.", "Npm and GitHub are down."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(apply_developer_vocabulary(c.in, VocabularyScope::Prose), c.prose) << c.in;
    EXPECT_EQ(apply_developer_vocabulary(c.in, VocabularyScope::Code), c.code) << c.in;
  }
}

TEST(DeveloperVocabulary, EveryRowCompilesInTableOrder) {
  const std::vector<TermPair>& pairs = *DEVELOPER_VOCABULARY;
  ASSERT_EQ(pairs.size(), 53u);
  ASSERT_EQ(DEVELOPER_VOCABULARY.spoken_forms().size(), 53u);
  EXPECT_EQ(pairs.front().written, "API");
  EXPECT_EQ(pairs.back().written, "follow-up");
  EXPECT_EQ(DEVELOPER_VOCABULARY.spoken_forms().back(), "follow up");
}

TEST(DeveloperVocabulary, ConcurrentFirstUsersShareOneBuild) {
  constexpr int THREADS = 8;
  std::barrier start(THREADS);
  std::vector<const std::vector<TermPair>*> seen(THREADS);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = &DEVELOPER_VOCABULARY.get();
      (void)apply_developer_vocabulary("the a p i");
    });
  }
  for (auto& t : threads) t.join();
  for (const auto* p : seen) EXPECT_EQ(p, seen.front());
}

TEST(BuildPattern, BlankTermsGiveNothingAndMetacharactersAreLiteral) {
  EXPECT_FALSE(build_pattern("  ").has_value());
  EXPECT_FALSE(build_pattern("").has_value());

  const auto cpp = build_pattern("c++");
  ASSERT_TRUE(cpp.has_value());
  EXPECT_TRUE(cpp->is_match("I like c++ code"));
  EXPECT_TRUE(cpp->is_match("C++ rocks"));
  EXPECT_FALSE(cpp->is_match("I like cc code"));

  const auto padded = build_pattern("  a.b  ");
  ASSERT_TRUE(padded.has_value());
  EXPECT_TRUE(padded->is_match("see a.b now"));
  EXPECT_FALSE(padded->is_match("see axb now"));

  // Unicode letters are not boundaries; case folds beyond ASCII.
  const auto cafe = build_pattern("café");
  ASSERT_TRUE(cafe.has_value());
  EXPECT_TRUE(cafe->is_match("un CAFÉ noir"));
  EXPECT_FALSE(cafe->is_match("cafés"));
  EXPECT_FALSE(cafe->is_match("écafé"));

  const TermPair pair{std::move(*build_pattern("Brindle")), "Brindlow"};
  EXPECT_EQ(apply_term_pair("brindle, brindle-app and brindles", pair), "Brindlow, Brindlow-app and brindles");
}

// The term is the person's words: the log, which goes into the support
// package, tells only its size, also for a paragraph too long to compile.
TEST(BuildPattern, TermThatCannotCompileIsLoggedByItsSizeAndRefused) {
  std::string paragraph;
  for (int i = 0; i < 20000; ++i) paragraph += "secret\xc3\x9f ";
  struct Case { std::string term; std::string logged; };
  const Case cases[] = {
      {"bad\xff", "dictionary: failed to compile pattern for a term of 4 bytes: "},
      {paragraph, "dictionary: failed to compile pattern for a term of " + std::to_string(paragraph.size()) + " bytes: "},
  };
  for (const Case& c : cases) {
    testing::LogCapture capture;
    EXPECT_FALSE(build_pattern(c.term).has_value());
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].target, "brindlow_app_lib::processing::dictionary");
    EXPECT_EQ(records[0].level, logging::Level::Warn);
    EXPECT_TRUE(records[0].message.starts_with(c.logged)) << records[0].message.substr(0, 200);
    EXPECT_EQ(records[0].message.find("secret"), std::string::npos);
    EXPECT_EQ(records[0].message.find("bad"), std::string::npos);
  }
}


CompiledDictionary dictionary_of(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<CompiledDictionaryEntry> entries;
  for (const auto& [from, to] : pairs) {
    if (auto entry = compile_dictionary_entry(from, to)) entries.push_back(std::move(*entry));
  }
  return CompiledDictionary(std::move(entries));
}

// Each entry's own pattern over the whole text, in order, each on the
// result of the one before: what the dictionary stage must equal.
std::string one_entry_after_another(std::string_view text,
                                    const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out(text);
  for (const auto& [from, to] : pairs) {
    if (auto pattern = build_pattern(from)) out = replace_whole_term(out, *pattern, to);
  }
  return out;
}

std::string describe(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [from, to] : pairs) out += "[" + from + " -> " + to + "] ";
  return out;
}

// Terms that share prefixes and suffixes, overlap, hold one another, differ
// only by case or by characters that only case folding relates (the long s,
// the Kelvin sign), and written forms that are other entries' terms, so
// entries chain and compete for the same words.
TEST(CompiledDictionary, GivesTheResultOfApplyingEachEntryInTurn) {
  const std::vector<std::string> letters = {"a", "b", "ab", "ba", "é", "É", "k", "K", "\u212A", "s", "S", "\u017F", "A"};
  const std::vector<std::string> separators = {" ", " ", " ", ". ", "-", ", ", "\n", "! ", "_", ""};
  std::mt19937 random(20260612);
  auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  auto count = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  auto term = [&] {
    std::string out = pick(letters);
    for (int n = count(0, 2); n > 0; --n) out += (count(0, 3) == 0 ? " " : "") + pick(letters);
    return out;
  };
  auto text_of = [&] {
    std::string out;
    for (int n = count(1, 14); n > 0; --n) out += pick(letters) + pick(separators);
    return out;
  };
  int compared = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int n = count(1, 10); n > 0; --n) {
      std::string to;
      switch (count(0, 4)) {
        case 0: to = term(); break;  // may be another entry's term
        case 1: to = pairs.empty() ? "X" : pairs[count(0, static_cast<int>(pairs.size()) - 1)].first; break;
        case 2: to = "Ab"; break;
        case 3: to = ""; break;
        default: to = "b a"; break;
      }
      pairs.emplace_back(count(0, 9) == 0 ? " " + term() + " " : term(), to);
    }
    const CompiledDictionary compiled = dictionary_of(pairs);
    for (int t = 0; t < 12; ++t) {
      const std::string text = text_of();
      ASSERT_EQ(compiled.apply(text), one_entry_after_another(text, pairs))
          << "text '" << text << "' with " << describe(pairs);
      ++compared;
    }
  }
  EXPECT_EQ(compared, 400 * 12);
}

TEST(CompiledDictionary, ThousandsOfEntriesGiveTheResultOfApplyingEachInTurn) {
  // Made-up words over a small alphabet: many share long prefixes, so the
  // search narrows long runs of terms byte by byte, and a dictation holds
  // several.
  std::mt19937 random(7);
  const std::string alphabet = "abcde";
  auto word = [&] {
    std::string out;
    for (int n = std::uniform_int_distribution<int>(2, 5)(random); n > 0; --n) {
      out.push_back(alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)]);
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int i = 0; i < 3000; ++i) {
    pairs.emplace_back(i % 3 == 0 ? word() + " " + word() : word(), i % 5 == 0 ? word() : "W" + std::to_string(i));
  }
  // One term long enough to be compiled when it comes in.
  pairs.emplace_back(std::string(1500, 'a'), "long");
  const CompiledDictionary compiled = dictionary_of(pairs);
  ASSERT_EQ(compiled.size(), pairs.size());
  for (int t = 0; t < 40; ++t) {
    std::string text = t == 0 ? std::string(1500, 'a') + " ab" : "";
    for (int n = 0; n < 30; ++n) text += (n % 7 == 0 ? std::string(". ") : std::string(" ")) + word();
    ASSERT_EQ(compiled.apply(text), one_entry_after_another(text, pairs)) << text;
  }
}

TEST(CompiledDictionary, EmptyAndUnusableTermsAreLeftOut) {
  EXPECT_FALSE(compile_dictionary_entry("   ", "x").has_value());
  EXPECT_FALSE(compile_dictionary_entry("bad\xff", "x").has_value());
  const CompiledDictionary none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.apply("keep\xff as is"), "keep\xff as is");
  EXPECT_EQ(dictionary_of({{"foo", "bar"}}).apply("foo\xff"), "bar\uFFFD");
}

// A replacement that opens a sentence keeps the sentence's capital; one
// elsewhere is written as the entry says.
TEST(CompiledDictionary, AReplacementOpeningASentenceKeepsItsCapital) {
  const CompiledDictionary compiled =
      dictionary_of({{"sleepy", "drowsy"}, {"iphone", "iPhone"}, {"gmail", "gmail"}, {"new york", "new york city"}});
  const std::pair<const char*, const char*> cases[] = {
      {"Sleepy travelers need rest.", "Drowsy travelers need rest."},
      {"We were sleepy. Sleepy travelers…", "We were drowsy. Drowsy travelers…"},
      {"Are you sleepy? Sleepy! Sleepy… Sleepy", "Are you drowsy? Drowsy! Drowsy… Drowsy"},
      {"He said \"Stop.\" Sleepy, we left.", "He said \"Stop.\" Drowsy, we left."},
      {"\u201CSleepy,\u201D she said. (Sleepy too.)", "\u201CDrowsy,\u201D she said. (Drowsy too.)"},
      {"  Sleepy at the start", "  Drowsy at the start"},
      {"Notes\nSleepy cats", "Notes\nDrowsy cats"},
      {"\u00BFSleepy? S\u00ED.", "\u00BFDrowsy? S\u00ED."},
      // Not a sentence's start: the entry's own spelling.
      {"I met Sleepy today.", "I met drowsy today."},
      {"Tired: Sleepy", "Tired: drowsy"},
      {"v1.Sleepy", "v1.drowsy"},
      // No capital to keep.
      {"sleepy travelers", "drowsy travelers"},
      {"Stop. sleepy travelers", "Stop. drowsy travelers"},
      // A styled name, or one already capital, stays as written.
      {"Iphone sales rose.", "iPhone sales rose."},
      {"Gmail is down. Use gmail later.", "Gmail is down. Use gmail later."},
      {"New York is big.", "New york city is big."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(compiled.apply(in), out) << in;
}

}  // namespace
}  // namespace brindlow::text::dictionary
