#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

#include "common/regex.h"
#include "support/log_capture.h"

namespace brindlow::unicode {
namespace {

Regex re(std::string_view pattern) {
  auto compiled = Regex::compile(pattern);
  EXPECT_TRUE(compiled.is_ok()) << pattern;
  return std::move(compiled).value();
}

// The engine semantics the clean-up rules were written against.
TEST(TextRegex, UnicodeSemantics) {
  struct Case {
    const char* pattern;
    const char* subject;
    bool matches;
  };
  const Case cases[] = {
      // "\b" sees letters outside ASCII as word characters: "à" is a word of
      // its own after "jusqu", and there is no boundary inside "jusqu'à".
      {R"(\bà\b)", "jusqu à demain", true},
      {R"(\bqu\b)", "jusqu à demain", false},
      {R"(u\b)", "jusqué", false},
      {R"(\w+)", "é", true},
      {R"(^\w$)", "ж", true},
      // "(?i)" folds by Unicode simple case folding.
      {R"((?i)^à$)", "À", true},
      {R"((?i)с уважением)", "С УВАЖЕНИЕМ", true},
      {R"((?i)^ss$)", "ß", false},
      {R"((?i)^straße$)", "STRASSE", false},
      {R"((?i)[eé]t[eé])", "ÉTÉ", true},
      // "\s" includes non-ASCII white space, "\d" non-ASCII digits.
      {R"(a\sb)", "a\u00A0b", true},
      {R"(a\sb)", "a\u2003b", true},
      {R"(^\d$)", "\u0663", true},
      {R"(\p{L})", "中", true},
      {R"(\x{00EA})", "fête", true},
      // "$" only at the very end, never before a final line break; "^" only at
      // the start (no multi-line mode).
      {R"(one$)", "in one\n", false},
      {R"(one$)", "in one", true},
      {R"(^two)", "one\ntwo", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(re(c.pattern).is_match(c.subject), c.matches) << c.pattern << " on " << c.subject;
}

TEST(TextRegex, LeftmostFirstAlternation) {
  EXPECT_EQ(re("a|ab").find("xab")->text(), "a");
  EXPECT_EQ(re("ab|a").find("xab")->text(), "ab");
  EXPECT_EQ(re("b|a").find("ab")->start(), 0u);
}

TEST(TextRegex, ReplacementTemplates) {
  struct Case {
    const char* pattern;
    const char* subject;
    const char* templ;
    const char* expected;
  };
  const Case cases[] = {
      {R"((\d+)\s+%)", "50 % and 7  %", "$1%", "50% and 7%"},
      {R"((\d+)x)", "2x", "${1}GHz", "2GHz"},
      // A group that took no part inserts nothing.
      {R"(ab(c)?)", "ab abc", "[$1]", "[] [c]"},
      // "$1a" is group 1 then "a"; a missing group number inserts nothing.
      {R"((b))", "abc", "$1a", "abac"},
      {R"((b))", "abc", "$7", "ac"},
      // Every other "$" is literal.
      {R"(b)", "abc", "$ ${x} ${1 $", "a$ ${x} ${1 $c"},
      {R"((b))", "abc", "$$1", "a$bc"},
      // Groups above nine.
      {R"((a)(b)(c)(d)(e)(f)(g)(h)(i)(j))", "abcdefghij", "$10${1}0", "ja0"},
      // Non-overlapping, left to right: "aaa" holds one "aa".
      {R"(aa)", "aaa", "X", "Xa"},
      // An empty match moves on by one whole character.
      {R"(x*)", "aé", "-", "-a-é-"},
      {R"(\b)", "ab cd", "|", "|ab| |cd|"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(re(c.pattern).replace_all(c.subject, c.templ), c.expected) << c.pattern;
    std::string in_place = c.subject;
    re(c.pattern).replace_all_in_place(in_place, c.templ);
    EXPECT_EQ(in_place, c.expected) << c.pattern;
  }
}

TEST(TextRegex, FirstLiteralAndComputedReplacement) {
  const auto digits = re(R"(\d+)");
  EXPECT_EQ(digits.replace_first("1 2 3", "n"), "n 2 3");
  EXPECT_EQ(digits.replace_all_literal("1 2", "$1"), "$1 $1");
  EXPECT_EQ(digits.replace_all_with("7 and 12",
                                    [](const Match& m) { return std::to_string(m.text().size()); }),
            "1 and 2");
  EXPECT_EQ(digits.replace_all("none", "x"), "none");
  // Nothing matches: the text is neither copied nor changed.
  std::string none(100, 'n');
  const char* const buffer = none.data();
  digits.replace_all_in_place(none, "x");
  EXPECT_EQ(none, std::string(100, 'n'));
  EXPECT_EQ(none.data(), buffer);

  const auto all = re(R"((\w)(\d)?)").find_all("a1 b");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].group(2), std::optional<std::string_view>("1"));
  EXPECT_EQ(all[1].group(2), std::nullopt);
  EXPECT_EQ(all[1].group(9), std::nullopt);
}

TEST(TextRegex, SearchFromOffsetKeepsContext) {
  const auto word = re(R"(\bcat)");
  EXPECT_FALSE(word.find("concat", 3).has_value());
  EXPECT_EQ(word.find("a cat", 1)->start(), 2u);
}

TEST(TextRegex, InvalidUtf8IsReadAsReplacementCharacters) {
  const auto any = re(R"(.)");
  EXPECT_EQ(any.replace_all("a\xFF" "b", "<$0>"), "<a><\uFFFD><b>");
  EXPECT_EQ(re("b").replace_all("\xC3(b", "x"), "\uFFFD(x");
  // Repaired even where nothing matches, as replace_all does.
  std::string in_place = "\xC3(a";
  re("b").replace_all_in_place(in_place, "x");
  EXPECT_EQ(in_place, "\uFFFD(a");
  auto m = re(R"(\x{FFFD}+)").find("ok\xE2\x82 end");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->text(), "\uFFFD");
}

TEST(TextRegex, EscapeMatchesItsLiteral) {
  const std::string tricky = "a.b*c (d) [e] {f} $g ^h | i\\j + k? é";
  const auto exact = re("^" + escape(tricky) + "$");
  EXPECT_TRUE(exact.is_match(tricky));
  EXPECT_FALSE(exact.is_match("aXb*c (d) [e] {f} $g ^h | i\\j + k? é"));
}

// A repetition deeper than the JIT's stack is still matched, at any length the
// rules can be handed; a search the engine gives up on keeps the text, says so
// once per pattern, and logs neither the text nor the pattern (a dictionary
// term's pattern is made of the person's words), only their sizes.
TEST(TextRegex, DeepRepetitionsMatchAndEngineErrorsAreReported) {
  const auto run = re(R"(\s*([.!?])(?:\s*[.!?])+$)");
  for (const std::size_t marks : {1'000u, 2'000u, 100'000u}) {
    const std::string text = "Done" + std::string(marks, '!');
    EXPECT_EQ(run.replace_first(text, "$1"), "Done!") << marks;
    EXPECT_EQ(run.find_all(text).size(), 1u) << marks;
  }

  testing::LogCapture log;
  const std::string pattern = R"(\bAnneliese Quorn\b|^(a+)+b$)";
  const auto catastrophic = re(pattern);
  // The "b" at the end defeats the required-character shortcut.
  const std::string secret = std::string(40, 'a') + "cb";
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(catastrophic.replace_all(secret, "x"), secret);
    EXPECT_FALSE(catastrophic.is_match(secret));
  }
  const auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, logging::Level::Warn);
  EXPECT_EQ(records[0].message.find("Anneliese"), std::string::npos) << records[0].message;
  EXPECT_EQ(records[0].message.find("(a+)+"), std::string::npos) << records[0].message;
  EXPECT_NE(records[0].message.find(std::to_string(pattern.size()) + " bytes"), std::string::npos)
      << records[0].message;
  EXPECT_NE(records[0].message.find("42 bytes"), std::string::npos) << records[0].message;
  EXPECT_EQ(records[0].message.find(secret), std::string::npos);
  EXPECT_TRUE(catastrophic.is_match("aab"));
}

TEST(TextRegex, CompileErrorNamesTheReason) {
  auto bad = Regex::compile("(unclosed");
  ASSERT_TRUE(bad.is_err());
  EXPECT_NE(bad.error().find("invalid pattern at offset 9"), std::string::npos) << bad.error();
}

TEST(TextRegex, LazyStaticCompilesOnceUnderConcurrentFirstUse) {
  // constinit proves the cells need no start-up code of their own.
  static constinit const LazyRegex SHARED_PATTERN{R"((?i)\bopen\s+i\b)"};
  static constinit const LazyRegex UNUSED_PATTERN{R"(never)"};
  EXPECT_FALSE(SHARED_PATTERN.is_compiled());

  constexpr int THREADS = 8;
  std::barrier start(THREADS);
  std::vector<const Regex*> seen(THREADS, nullptr);
  std::vector<std::string> results(THREADS);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = &SHARED_PATTERN.get();
      results[i] = SHARED_PATTERN->replace_all("open i said, Open  I", "OpenAI");
    });
  }
  for (auto& t : threads) t.join();

  EXPECT_EQ(SHARED_PATTERN.compile_count(), 1);
  for (int i = 0; i < THREADS; ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(results[i], "OpenAI said, OpenAI");
  }
  EXPECT_FALSE(UNUSED_PATTERN.is_compiled());
  EXPECT_EQ(UNUSED_PATTERN.compile_count(), 0);
}

TEST(TextRegexDeathTest, LazyStaticThatDoesNotCompileNamesItsSource) {
  static const LazyRegex BROKEN_PATTERN{"(broken"};
  EXPECT_DEATH(BROKEN_PATTERN.get(), "text_regex_test.cpp:[0-9]+: pattern \\(broken does not compile");
}

}  // namespace
}  // namespace brindlow::unicode
