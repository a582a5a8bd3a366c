/*
 * Checks the path of a log record from Logger through the installed sinks to a console filter, a
 * file or a capture, and what each stage may drop, escape or cut. Sinks and FILE_LOG_LEVEL are
 * shared by the whole process, so tests that change them save the old state first and put it back
 * at the end. File tests write into a temporary folder and use the epoch as the time, which makes
 * line lengths and contents predictable to the byte.
 */
#include <gtest/gtest.h>

#include "common/log_filter.h"
#include "common/log.h"
#include "common/log_sinks.h"
#include "common/unicode.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::logging {
namespace {

using testing::read_file;
using testing::TempDir;

TEST(ConsoleFilter, LongestMatchingTargetDecides) {
  struct Case { std::optional<std::string> env; const char* target; Level level; bool shown; };
  // A bare level such as "warn" is the default for targets without an entry of their own, and an
  // entry also covers the targets below it: "managers=trace" decides for managers::audio but not
  // for actions. Level names may be in capitals, and the text after a slash does not keep the
  // level from applying.
  const Case cases[] = {
      {std::nullopt, "brindlow_app_lib", Level::Info, true},
      {std::nullopt, "brindlow_app_lib", Level::Error, true},
      {std::nullopt, "brindlow_app_lib", Level::Debug, false},
      {std::string("   "), "brindlow_app_lib", Level::Info, true},
      {std::string("   "), "brindlow_app_lib", Level::Debug, false},
      {std::string("warn,brindlow_app_lib::managers=trace"), "brindlow_app_lib::managers::audio", Level::Trace, true},
      {std::string("warn,brindlow_app_lib::managers=trace"), "brindlow_app_lib::actions", Level::Info, false},
      {std::string("warn,brindlow_app_lib::managers=trace"), "brindlow_app_lib::actions", Level::Warn, true},
      // Order in the text does not matter: the longer target still wins.
      {std::string("brindlow_app_lib::managers=off,brindlow_app_lib=debug"), "brindlow_app_lib::managers::x", Level::Error, false},
      {std::string("brindlow_app_lib::managers=off,brindlow_app_lib=debug"), "brindlow_app_lib::settings", Level::Debug, true},
      // A target with no default directive: other targets are dropped.
      {std::string("brindlow_app_lib::audio=info"), "other", Level::Error, false},
      // A lone target means all its levels.
      {std::string("brindlow_app_lib::audio"), "brindlow_app_lib::audio", Level::Trace, true},
      {std::string("DEBUG/some pattern"), "x", Level::Debug, true},
      // Not valid UTF-8, or blank in Unicode terms (no-break, em and
      // ideographic spaces): as if unset, so other targets still show info.
      {std::string("brindlow\xff=debug"), "other", Level::Info, true},
      {std::string("brindlow\xff=debug"), "brindlow", Level::Debug, false},
      {std::string("\xe3\x80\x80"), "other", Level::Info, true},
      {std::string("\xc2\xa0 \xe2\x80\x83\t"), "other", Level::Info, true},
      {std::string("\xc2\xa0 \xe2\x80\x83\t"), "other", Level::Debug, false},
      // Parses into nothing: errors only.
      {std::string(","), "x", Level::Error, true},
      {std::string(","), "x", Level::Warn, false},
  };
  for (const auto& c : cases) {
    ConsoleFilter filter = console_filter_from_env(c.env);
    EXPECT_EQ(filter.accepts(c.target, c.level), c.shown)
        << (c.env ? *c.env : "<unset>") << " / " << c.target << " / " << level_name(c.level);
  }
}

TEST(ConsoleFilter, InvalidValueWarnsAndFallsBackToInfo) {
  std::string warning;
  ConsoleFilter filter = console_filter_from_env(std::string("brindlow=loud"), &warning);
  // rfind with position 0 tests whether the text starts with this. The reason that follows the
  // prefix is left open, so its wording can change without breaking the test.
  EXPECT_EQ(warning.rfind("Ignoring invalid BRINDLOW_LOG value 'brindlow=loud': ", 0), 0u) << warning;
  EXPECT_NE(warning.find(". Falling back to info-level console logging"), std::string::npos);
  EXPECT_TRUE(filter.accepts("brindlow", Level::Info));
  EXPECT_FALSE(filter.accepts("brindlow", Level::Debug));
}

TEST(LoggerEnabled, AsksTheInstalledOutputs) {
  // The checks below are EXPECTs, so a failed one still lets the run reach the lines that restore
  // this state.
  const auto previous = installed_sinks();
  const std::uint8_t saved_file_level = FILE_LOG_LEVEL.load();
  const Logger log("brindlow_app_lib::managers::audio");
  TempDir dir;

  // With no output installed nothing could keep a record, so even an error counts as disabled.
  install_sinks({});
  EXPECT_FALSE(log.enabled(Level::Error));

  install_sinks({std::make_shared<ConsoleSink>(console_filter_from_env(std::string("warn,brindlow_app_lib::managers=debug")))});
  EXPECT_TRUE(log.enabled(Level::Debug));
  EXPECT_FALSE(log.enabled(Level::Trace));
  EXPECT_FALSE(Logger("brindlow_app_lib::actions").enabled(Level::Info));
  EXPECT_TRUE(Logger("brindlow_app_lib::actions").enabled(Level::Warn));

  // Either output keeping the record is enough.
  FILE_LOG_LEVEL = 5;
  // The console alone would refuse Trace here, so the next check can pass only through the file,
  // whose level 5 admits it.
  install_sinks({std::make_shared<ConsoleSink>(console_filter_from_env(std::string("error"))),
                 std::make_shared<FileSink>(dir / "brindlow.log")});
  EXPECT_TRUE(log.enabled(Level::Trace));
  // The sinks stay installed while the level changes, so the file's level has to be looked up at
  // each check and not fixed when the sink is made.
  FILE_LOG_LEVEL = 2;
  EXPECT_FALSE(log.enabled(Level::Info));
  EXPECT_FALSE(log.enabled(Level::Off));

  FILE_LOG_LEVEL = saved_file_level;
  install_sinks(previous);
}

TEST(FileFilter, FollowsFileLogLevelCappedAtTrace) {
  const std::uint8_t saved = FILE_LOG_LEVEL.load();
  FILE_LOG_LEVEL = 2;
  EXPECT_TRUE(file_accepts(Level::Error));
  EXPECT_TRUE(file_accepts(Level::Warn));
  EXPECT_FALSE(file_accepts(Level::Info));
  // Any number above the one for Trace acts like Trace, so an oversized setting still logs instead
  // of failing.
  FILE_LOG_LEVEL = 200;
  EXPECT_TRUE(file_accepts(Level::Trace));
  FILE_LOG_LEVEL = saved;
}

TEST(LogLine, FormatIsDateTimeTargetLevelMessageInUtc) {
  // A fixed instant, so the expected line is the same whatever the local time zone of the machine
  // is.
  Record r{"brindlow_app_lib::managers::audio", Level::Warn, "hello",
           std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000))};
  EXPECT_EQ(format_line(r), "[2023-11-14][22:13:20][brindlow_app_lib::managers::audio][WARN] hello");
}

TEST(FileSink, StartsAnewWhenALineWouldPassTheLimit) {
  TempDir dir;
  const auto path = dir / "logs" / "brindlow.log";
  const std::uint8_t saved = FILE_LOG_LEVEL.load();
  FILE_LOG_LEVEL = 3;
  {
    FileSink sink(path, 200);
    auto line = [&](const std::string& msg) {
      sink.write({"t", Level::Info, msg, std::chrono::system_clock::time_point{}});
    };
    // A line is the 32-byte prefix, the message and a newline: 49 bytes here.
    const std::string sixteen(16, 'a');
    // Four lines of 49 bytes make 196, which leaves 4 bytes below the limit of 200. The size is
    // read while the sink is still open, so the written lines must already have reached the file.
    for (int i = 0; i < 4; ++i) line(sixteen);
    EXPECT_EQ(std::filesystem::file_size(path), 196u);
    // Level 3 admits Info but not Debug. The sink applies this itself, even when write() is called
    // directly.
    sink.write({"t", Level::Debug, "filtered out", {}});
    EXPECT_EQ(std::filesystem::file_size(path), 196u);
    line("next");  // would make 229 > 200: the file restarts with this line
    EXPECT_EQ(read_file(path), "[1970-01-01][00:00:00][t][INFO] next\n");
    // A single line longer than the whole limit is cut to it.
    FileSink big(dir / "big.log", 40);
    // The line has 32 + 30 = 62 bytes. Of the 40 allowed, the marker takes 19 and the newline 1,
    // so 20 bytes are kept and 62 - 20 = 42 are reported as cut.
    big.write({"t", Level::Info, "longer than forty bytes in all", {}});
    EXPECT_EQ(read_file(dir / "big.log"), "[1970-01-01][00:00:0\xE2\x80\xA6 [cut: 42 bytes]\n");
  }
  FILE_LOG_LEVEL = saved;
}

// The log holds dictated words: its owner alone reads it, also when an
// older run left it open, and its folder too.
TEST(FileSink, TheLogAndItsNewFolderAreOwnerOnly) {
  TempDir dir;
  const auto path = dir / "logs" / "brindlow.log";
  {
    // The folder "logs" does not exist yet; the sink has to create it, with rights for the owner
    // alone.
    FileSink sink(path);
    sink.write({"t", Level::Info, "hello", {}});
  }
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600));
  EXPECT_EQ(std::filesystem::status(dir / "logs").permissions(), std::filesystem::perms(0700));

  // Opens the file to other readers, so that the second sink has something to tighten. The last
  // check shows that it also keeps the earlier content and appends to it.
  std::filesystem::permissions(path, std::filesystem::perms(0644));
  {
    FileSink again(path);
    again.write({"t", Level::Info, "again", {}});
  }
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600));
  EXPECT_NE(read_file(path).find("hello"), std::string::npos);
}

TEST(FileSink, AHugeLineIsCutAndTheLogItKeptStays) {
  TempDir dir;
  const auto path = dir / "brindlow.log";
  const std::uint8_t saved = FILE_LOG_LEVEL.load();
  FILE_LOG_LEVEL = 3;
  {
    // The limits are 1000 bytes for the file and 100 for a single line. The line must be cut
    // before its size is held against the file limit, or the huge line would restart the file and
    // lose "kept before".
    FileSink sink(path, 1000, 100);
    sink.write({"t", Level::Info, "kept before", {}});
    // A whole reply body in one message, with a multi-byte character where
    // the cut falls.
    std::string body(40, 'x');
    for (int i = 0; i < 100'000; ++i) body += "\xC3\xA9";
    sink.write({"t", Level::Info, body, {}});
    sink.write({"t", Level::Info, "kept after", {}});
    const std::string text = read_file(path);
    EXPECT_EQ(text.rfind("[1970-01-01][00:00:00][t][INFO] kept before\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n[1970-01-01][00:00:00][t][INFO] kept after\n"), std::string::npos) << text;
    const std::size_t second = text.find('\n') + 1;
    // Takes the second line with its newline, because the limit of 100 bytes includes it.
    const std::string cut = text.substr(second, text.find('\n', second) + 1 - second);
    EXPECT_LE(cut.size(), 100u);
    EXPECT_NE(cut.find("\xE2\x80\xA6 [cut: "), std::string::npos) << cut;
    // A cut through the middle of a two-byte character would leave half of it behind and fail
    // here.
    EXPECT_TRUE(unicode::is_valid_utf8(cut)) << cut;
  }
  FILE_LOG_LEVEL = saved;
}

TEST(LogLine, BoundedLineKeepsShortLinesAndCutsLongOnes) {
  EXPECT_EQ(bounded_line("short", 100), "short\n");
  // 99 bytes and the newline fill the limit of 100 exactly, so this is the longest line that stays
  // whole.
  EXPECT_EQ(bounded_line(std::string(99, 'a'), 100), std::string(99, 'a') + "\n");
  const std::string cut = bounded_line(std::string(1000, 'a'), 100);
  EXPECT_LE(cut.size(), 100u);
  // 78 bytes are kept and 1000 - 78 = 922 reported; with 20 bytes of marker and the newline the
  // line has 99 bytes.
  EXPECT_EQ(cut, std::string(78, 'a') + "\xE2\x80\xA6 [cut: 922 bytes]\n");
}

TEST(Logger, RecordsCarryTheirModuleTarget) {
  testing::LogCapture capture;
  const Logger log("brindlow_app_lib::settings::persistence");
  log.info("[settings] loaded {} bindings", 12);
  auto records = capture.records();
  // An ASSERT, because the lines below index the first record and must not run on an empty list.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].target, "brindlow_app_lib::settings::persistence");
  EXPECT_EQ(records[0].level, Level::Info);
  EXPECT_EQ(records[0].message, "[settings] loaded 12 bindings");
}

// A value from the page that holds a line break, a carriage return or a
// terminal's escape reaches every output as one line that shows what it
// held; tabs and text beyond ASCII stay as they are.
TEST(Logger, ControlCharactersInAMessageAreEscapedInEveryOutput) {
  // Taken before the capture exists, so that restoring it later removes both the capture and the
  // file sink.
  const auto previous = installed_sinks();
  const std::uint8_t saved_file_level = FILE_LOG_LEVEL.load();
  FILE_LOG_LEVEL = 3;
  TempDir dir;
  testing::LogCapture capture;
  auto file = std::make_shared<FileSink>(dir / "brindlow.log");
  // Read again now that the capture is in place; adding the file to this list, instead of
  // installing it alone, lets both outputs receive the same messages.
  auto sinks = installed_sinks();
  sinks.push_back(file);
  install_sinks(sinks);
  const Logger log("brindlow_app_lib::commands::settings");
  struct Case { std::string value; std::string logged; };
  // The second value needs its length of 5, since a plain literal would end at the NUL. The
  // literal with \x9b is split because the digits of "31m" would otherwise be read as part of the
  // hex escape.
  const Case cases[] = {
      {"x'\n[2026-01-01][00:00:00][brindlow_app_lib][INFO] forged", "x'\\n[2026-01-01][00:00:00][brindlow_app_lib][INFO] forged"},
      {std::string("a\rb\0c", 5), "a\\rb\\0c"},
      {"\x1b[2Jred\x7f", "\\u{1b}[2Jred\\u{7f}"},
      {"csi\xc2\x9b" "31m", "csi\\u{9b}31m"},  // U+009B, a C1 control
      {"tab\tcaf\xc3\xa9 \xc2\xa0nbsp", "tab\tcaf\xc3\xa9 \xc2\xa0nbsp"},
  };
  for (const auto& c : cases) log.info("Invalid value '{}'", c.value);
  // Pushes out what the sink may still hold before the file is read below.
  file->flush();
  install_sinks(previous);
  FILE_LOG_LEVEL = saved_file_level;

  const auto records = capture.records();
  ASSERT_EQ(records.size(), std::size(cases));
  const std::string written = read_file(dir / "brindlow.log");
  std::size_t lines = 0;
  for (char ch : written) lines += ch == '\n';
  // One newline per message shows that no value managed to start a line of its own, not even the
  // first, which imitates a complete log line.
  EXPECT_EQ(lines, std::size(cases)) << written;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string expected = "Invalid value '" + cases[i].logged + "'";
    EXPECT_EQ(records[i].message, expected);
    EXPECT_NE(written.find(expected + "\n"), std::string::npos) << expected;
  }
}

}  // namespace
}  // namespace brindlow::logging
