/*
 * Checks how spoken terms are turned into their written form, from compiling one pattern to
 * running the whole built-in vocabulary. The vocabulary is built on first use and then shared, so
 * its tests look at table order and at threads reaching it together. The pattern tests cover the
 * rules below it: trimming, literal matching, word boundaries and refusal of bad terms.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

#include "processing/dictionary.h"
#include "support/log_capture.h"

namespace brindlow::processing::dictionary {
namespace {

TEST(DeveloperVocabulary, RespellsWholeTermsOnly) {
  // Punctuation ends a word but an underscore does not: "(api)" changes and "the_api" stays. A
  // plural is a different word, so "json web tokens" is kept.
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
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(apply_developer_vocabulary(in), out) << in;
}

TEST(DeveloperVocabulary, EveryRowCompilesInTableOrder) {
  const std::vector<TermPair>& pairs = *DEVELOPER_VOCABULARY;
  // Adding or removing a vocabulary row means changing both counts; a new first or last row also
  // affects the checks below.
  ASSERT_EQ(pairs.size(), 53u);
  ASSERT_EQ(DEVELOPER_VOCABULARY.spoken_forms().size(), 53u);
  EXPECT_EQ(pairs.front().written, "API");
  EXPECT_EQ(pairs.back().written, "follow-up");
  EXPECT_EQ(DEVELOPER_VOCABULARY.spoken_forms().back(), "follow up");
}

TEST(DeveloperVocabulary, ConcurrentFirstUsersShareOneBuild) {
  constexpr int THREADS = 8;
  // Holds the threads until all eight have arrived, so that they reach the vocabulary at nearly
  // the same moment.
  std::barrier start(THREADS);
  std::vector<const std::vector<TermPair>*> seen(THREADS);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      // Each thread writes just its own slot of a vector sized beforehand, so no lock is needed.
      // Equal addresses show that they got the same object.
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

  // Outer blanks are trimmed from the term, and the dot matches only a dot.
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

  // A hyphen is a boundary, so "brindle-app" is respelled, while the "s" in "brindles" continues
  // the word.
  const TermPair pair{std::move(*build_pattern("Brindle")), "Brindlow"};
  EXPECT_EQ(apply_term_pair("brindle, brindle-app and brindles", pair), "Brindlow, Brindlow-app and brindles");
}

TEST(BuildPattern, TermThatCannotCompileIsLoggedAndRefused) {
  testing::LogCapture capture;
  // The byte 0xFF makes the term invalid UTF-8, so the pattern cannot compile. The caller gets no
  // pattern and one warning is logged.
  EXPECT_FALSE(build_pattern("bad\xff").has_value());
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].target, "brindlow_app_lib::processing::dictionary");
  EXPECT_EQ(records[0].level, logging::Level::Warn);
  EXPECT_TRUE(records[0].message.starts_with("dictionary: failed to compile pattern for 'bad\xff': "))
      << records[0].message;
}

}  // namespace
}  // namespace brindlow::processing::dictionary
