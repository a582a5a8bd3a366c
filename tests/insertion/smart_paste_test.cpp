/*
 * Pins text transforms with exact expected strings. One drops a closing full stop, but only when
 * the target category is Code; the others escape plain text into an HTML span and wrap that span
 * in a full document for email.
 */
#include "insertion/smart_paste.h"

#include <gtest/gtest.h>

#include "insertion/clipboard.h"

namespace brindlow::insertion {
namespace {

TEST(SmartPaste, CodeRuleDropsOneClosingFullStop) {
  // A single space may follow the stop and survives ("Done. " gives "Done "), while two shrink to
  // one. An ellipsis, or a stop followed by a newline, tab or no-break space, leaves the text
  // unchanged. Blanks before a removed stop go with it: "a \t." gives "a".
  const std::pair<const char*, const char*> cases[] = {
      {"Run the tests.", "Run the tests"},
      {"Done. ", "Done "},
      {"end.  ", "end "},
      {"Wait...", "Wait..."},
      {"...", "..."},
      {".", ""},
      {"ok.\n", "ok.\n"},
      {"ok.\t", "ok.\t"},
      {"", ""},
      {"   ", "   "},
      {"no stop", "no stop"},
      {"a \t.", "a"},
      {"v1.2.", "v1.2"},
      {"Fin.\u00a0", "Fin.\u00a0"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(smart_paste::strip_code_trailing_period(in), out) << "input: '" << in << "'";
  }
}

TEST(SmartPaste, OnlyCodeChangesTheText) {
  for (auto category : {AppContextCategory::Email, AppContextCategory::Chat, AppContextCategory::Document,
                        AppContextCategory::Notes, AppContextCategory::Browser, AppContextCategory::Unknown}) {
    EXPECT_EQ(smart_paste::adjust_for_category("Ship it.", category), "Ship it.");
  }
  EXPECT_EQ(smart_paste::adjust_for_category("Ship it.", AppContextCategory::Code), "Ship it");
}

TEST(EmailHtml, EscapesMarkupAndLineFeedsOnly) {
  EXPECT_EQ(clipboard::email_html_fragment("a<b & c\nd"), "<span>a&lt;b &amp; c<br>d</span>");
  // Input that already looks escaped is escaped again, so "&lt;" becomes "&amp;lt;" and shows as
  // typed.
  EXPECT_EQ(clipboard::email_html_fragment("&lt; \"q\" 'x' é"), "<span>&amp;lt; \"q\" 'x' é</span>");
  const std::string doc = clipboard::email_html_document("x");
  EXPECT_NE(doc.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"), std::string::npos);
  EXPECT_NE(doc.find("<body><span>x</span></body>"), std::string::npos);
}

}  // namespace
}  // namespace brindlow::insertion
