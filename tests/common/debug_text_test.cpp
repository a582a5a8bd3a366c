/*
 * Checks the debug text of durations, optional values and quoted strings against exact expected
 * output.
 */
#include <gtest/gtest.h>

#include "common/debug_text.h"

namespace brindlow {
namespace {

using namespace std::chrono;

TEST(DebugText, Durations) {
  struct Case { nanoseconds d; const char* text; };
  // The largest unit that leaves at least 1 is chosen and trailing zeros are dropped: 1'500 ns
  // prints as 1.5 µs. Seconds are the top unit, so 90 s stays 90s.
  const Case cases[] = {
      {nanoseconds(0), "0ns"},
      {nanoseconds(999), "999ns"},
      {microseconds(250), "250\xC2\xB5s"},
      {nanoseconds(1'500), "1.5\xC2\xB5s"},
      {microseconds(12'500), "12.5ms"},
      {milliseconds(3), "3ms"},
      {milliseconds(1'500), "1.5s"},
      {nanoseconds(1'000'000'001), "1.000000001s"},
      {seconds(90), "90s"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_duration(c.d), c.text) << c.d.count();
}

TEST(DebugText, OptionsAndQuotedStrings) {
  EXPECT_EQ(debug_option(std::optional<int>(3)), "Some(3)");
  EXPECT_EQ(debug_option(std::optional<int>()), "None");
  EXPECT_EQ(debug_option(std::optional<std::string>("a\"b")), "Some(\"a\\\"b\")");
  EXPECT_EQ(debug_quoted("line\nnext\t\\ caf\xC3\xA9 \x01"), "\"line\\nnext\\t\\\\ caf\xC3\xA9 \\u{1}\"");
}

}  // namespace
}  // namespace brindlow
