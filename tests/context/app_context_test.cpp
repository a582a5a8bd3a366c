// The application context: its JSON forms (the code language left out when
// absent), the override keys and lookups, and the recent-apps queue.
#include "context/app_context.h"

#include <gtest/gtest.h>

#include "common/json/codec.h"
#include "support/fake_clock.h"

namespace brindlow::context {
namespace {

// Leaves code_language absent; a test that needs one sets it afterwards. An empty process or title
// is stored as a present, empty string, which is not the same as the null names of the empty
// context.
AppTranscriptionContext app_context_for(std::string process, std::string title, AppContextCategory category,
                                      std::uint64_t at_ms) {
  AppTranscriptionContext context;
  context.process_name = std::move(process);
  context.window_title = std::move(title);
  context.category = category;
  context.detected_at_ms = at_ms;
  return context;
}

TEST(AppContextJson, EmptyContextHasNullNamesUnknownCategoryAndNoCodeLanguageKey) {
  brindlow::testing::FakeClock clock;
  clock.set_system_time(Clock::SystemTime{} + std::chrono::milliseconds(1'734'000'000'123));
  const AppTranscriptionContext empty = empty_app_context(clock);
  // Absent names are written as null, but an absent code language drops its key altogether.
  EXPECT_EQ(json::to_compact(empty),
            R"({"process_name":null,"window_title":null,"category":"unknown","detected_at_ms":1734000000123})");
  // A clock set before the epoch must give 0. The field is unsigned, so a negative count would
  // otherwise turn into a huge time.
  clock.set_system_time(Clock::SystemTime{} - std::chrono::seconds(5));
  EXPECT_EQ(empty_app_context(clock).detected_at_ms, 0u);
}

TEST(AppContextJson, CodeLanguageSitsBetweenCategoryAndTimeAndReadsBackInBothForms) {
  AppTranscriptionContext context = app_context_for("editor", "main.cs", AppContextCategory::Code, 7);
  context.code_language = CodeLanguage::CSharp;
  const std::string text = json::to_compact(context);
  EXPECT_EQ(text,
            R"({"process_name":"editor","window_title":"main.cs","category":"code","code_language":"c_sharp","detected_at_ms":7})");
  EXPECT_EQ(json::from_text<AppTranscriptionContext>(text).value(), context);
  // The array form has no keys: its elements are taken in declaration order, the same order the
  // object form is written in.
  EXPECT_EQ(json::from_text<AppTranscriptionContext>(R"(["editor","main.cs","code","c_sharp",7])").value(), context);

  struct Case {
    const char* text;
    const char* outcome;  // "" when it reads
  };
  const Case cases[] = {
      {R"({"category":"chat","detected_at_ms":1,"extra":[1]})", ""},
      {R"({"process_name":null,"category":"chat","code_language":null,"detected_at_ms":1})", ""},
      {R"({"detected_at_ms":1})", "missing field `category`"},
      {R"({"category":"chat"})", "missing field `detected_at_ms`"},
      {R"({"category":"Chat","detected_at_ms":1})", "unknown variant `Chat`, expected one of"},
      {R"({"category":"chat","code_language":"csharp","detected_at_ms":1})", "unknown variant `csharp`"},
  };
  for (const auto& c : cases) {
    auto read = json::from_text<AppTranscriptionContext>(c.text);
    if (std::string(c.outcome).empty()) {
      EXPECT_TRUE(read.is_ok()) << c.text << ": " << read.error();
    } else {
      ASSERT_TRUE(read.is_err()) << c.text;
      // The outcome may stand anywhere in the message, so a row can give just the telling part and
      // leave out the list of variants.
      EXPECT_NE(read.error().find(c.outcome), std::string::npos) << read.error();
    }
  }
}

TEST(AppContextOverrides, KeyIsTrimmedAndLowerCasedAndTheLookupIsNotTrimmed) {
  ActiveAppContextSnapshot snap;
  snap.set_override("  MyEditor.app\t", AppContextCategory::Chat);
  snap.set_override("myeditor.app", AppContextCategory::Email);
  // Both names come down to the key "myeditor.app", so the second call replaces Chat with Email
  // instead of adding an entry.
  ASSERT_EQ(snap.list_overrides().size(), 1u);
  EXPECT_EQ(snap.list_overrides()[0], (AppContextOverride{"myeditor.app", AppContextCategory::Email}));

  AppTranscriptionContext upper = app_context_for("MYEDITOR.APP", "t", AppContextCategory::Code, 1);
  upper.code_language = CodeLanguage::Rust;
  // The process name is lower-cased for the lookup, so "MYEDITOR.APP" meets the override and its
  // Code category gives way to Email.
  snap.set_active_context("transcribe", upper);
  auto stored = snap.active_context_for_binding("transcribe");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->category, AppContextCategory::Email);
  EXPECT_EQ(stored->code_language, CodeLanguage::Rust);  // only the category changes

  // The leading blank is kept in the lookup, so this name misses the key and the detected category
  // stands.
  snap.set_active_context("transcribe", app_context_for(" myeditor.app", "t", AppContextCategory::Code, 2));
  EXPECT_EQ(snap.active_context_for_binding("transcribe")->category, AppContextCategory::Code);

  // A name of blanks is its own (empty) key, and an empty process name finds it.
  snap.set_override("   ", AppContextCategory::Notes);
  snap.set_active_context("transcribe", app_context_for("", "", AppContextCategory::Unknown, 3));
  EXPECT_EQ(snap.active_context_for_binding("transcribe")->category, AppContextCategory::Notes);

  // Removing an unknown key does nothing. Removal trims and lower-cases as set_override does, so
  // the next call finds "myeditor.app", and "" removes the entry that was set under blanks.
  snap.remove_override("nothing-here");
  snap.remove_override(" MYEDITOR.app ");
  snap.remove_override("");
  EXPECT_TRUE(snap.list_overrides().empty());

  snap.clear_active_context("transcribe");
  // Clearing a binding that has no context is allowed and changes nothing.
  snap.clear_active_context("transcribe");
  EXPECT_FALSE(snap.active_context_for_binding("transcribe"));
}

TEST(AppContextRecentApps, NewestFirstOneEntryPerExactNameAtMostFive) {
  ActiveAppContextSnapshot snap;
  snap.set_last_transcription_context(app_context_for("A", "a1", AppContextCategory::Chat, 1));
  snap.set_last_transcription_context(app_context_for("B", "b1", AppContextCategory::Email, 2));
  snap.set_last_transcription_context(app_context_for("A", "a2", AppContextCategory::Notes, 3));
  // The second "A" takes the place of the first and moves to the front, so the queue is A with
  // title a2, then B, and not three entries.
  ASSERT_EQ(snap.recent_apps.size(), 2u);
  EXPECT_EQ(snap.recent_apps[0], (RecentAppEntry{"A", "a2", AppContextCategory::Notes, 3}));
  EXPECT_EQ(snap.recent_apps[1].process_name, "B");

  snap.set_last_transcription_context(app_context_for("a", "", AppContextCategory::Chat, 4));  // case matters
  // With "a" and these six, nine different names have been seen. The newest five are app5 down to
  // app1, so app0 is pushed out along with A, B and a.
  for (int i = 0; i < 6; ++i) {
    snap.set_last_transcription_context(app_context_for("app" + std::to_string(i), "", AppContextCategory::Chat, 10 + i));
  }
  ASSERT_EQ(snap.recent_apps.size(), MAX_RECENT_APPS);
  EXPECT_EQ(snap.recent_apps.front().process_name, "app5");
  EXPECT_EQ(snap.recent_apps.back().process_name, "app1");

  // The empty context and an empty name add nothing, but still become the last context.
  brindlow::testing::FakeClock clock;
  // This context has no process name at all, while the next one has a name that is present but
  // empty. Neither may enter the queue.
  snap.set_last_transcription_context(empty_app_context(clock));
  AppTranscriptionContext unnamed = app_context_for("", "x", AppContextCategory::Chat, 99);
  snap.set_last_transcription_context(unnamed);
  EXPECT_EQ(snap.recent_apps.size(), MAX_RECENT_APPS);
  EXPECT_EQ(snap.last_transcription_context, unnamed);
}

}  // namespace
}  // namespace brindlow::context
