/*
 * Checks the sound control that works by running osascript, and the runner that starts real
 * programs. In the osascript tests a fake runner is loaded with results, the audio object is
 * called, and the recorded calls are compared with the expected ones. Results must be queued
 * before the call that uses them, in the order the commands run. Script texts are compared whole,
 * so a changed space or indent fails a test. The last test starts real processes to show how
 * arguments, output and failures pass through.
 */
#include "os/system_audio.h"

#include <gtest/gtest.h>

#include "os/fake/fake_system_audio.h"

namespace brindlow::os {
namespace {

// The answer is "yes" only if the player was playing and has just been paused. A player that is
// closed or already paused gives "no", so a later resume leaves it alone.
const std::string SPOTIFY_PAUSE =
    "tell application \"Spotify\"\n"
    "                if it is running then\n"
    "                    if player state is playing then\n"
    "                        pause\n"
    "                        return \"yes\"\n"
    "                    end if\n"
    "                end if\n"
    "                return \"no\"\n"
    "            end tell";
const std::string MUSIC_PAUSE =
    "tell application \"Music\"\n"
    "                if it is running then\n"
    "                    if player state is playing then\n"
    "                        pause\n"
    "                        return \"yes\"\n"
    "                    end if\n"
    "                end if\n"
    "                return \"no\"\n"
    "            end tell";
// The running check is repeated here because the player may have been closed between pause and
// resume.
const std::string SPOTIFY_PLAY =
    "tell application \"Spotify\"\n"
    "                if it is running then play\n"
    "            end tell";
const std::string MUSIC_PLAY =
    "tell application \"Music\"\n"
    "                if it is running then play\n"
    "            end tell";
// Joins both settings into one line such as "false,50": the muted flag, a comma, then the volume.
const std::string VOLUME_QUERY =
    "set v to (get volume settings)\n"
    "return (output muted of v) as text & \",\" & (output volume of v) as text";

CommandCall osascript(const std::string& text) { return {"osascript", {"-e", text}}; }

TEST(OsascriptSystemAudio, VolumeQueryOutputsDecideSilence) {
  using K = OutputState::Kind;
  // The output needs exactly two comma-separated fields, so "50" and "a,b,c" are Unexpected, while
  // "false," has an empty second field and counts as Audible. Blanks around a field are dropped.
  // The flag is case-sensitive: "TRUE,50" is not muted. Only a whole number equal to zero is
  // silent, which takes in "-0" and "+0" but not "0.0" or "abc".
  struct Case {
    std::string output;
    K kind;
  } cases[] = {
      {"true,50\n", K::Silent},  {"false,0\n", K::Silent},   {"false,50\n", K::Audible},
      {"false,abc", K::Audible}, {"50\n", K::Unexpected},    {" false , 0 ", K::Silent},
      {"true ,50", K::Silent},   {"TRUE,50", K::Audible},    {"false,-0", K::Silent},
      {"false,+0", K::Silent},   {"false,0.0", K::Audible},  {"false,99999999999", K::Audible},
      {"a,b,c", K::Unexpected},  {"", K::Unexpected},        {"false,", K::Audible},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    auto runner = std::make_shared<FakeCommandRunner>();
    runner->push(c.output);
    auto state = make_osascript_system_audio(runner)->query_output();
    ASSERT_TRUE(state.is_ok());
    EXPECT_EQ(state->kind, c.kind);
    EXPECT_EQ(runner->calls(), std::vector{osascript(VOLUME_QUERY)});
  }
  // The trimmed text is kept with the result, so a caller can report what was actually printed.
  EXPECT_EQ(parse_volume_output("  50 \n").output, "50");
}

TEST(OsascriptSystemAudio, QueryThatCannotRunIsAnError) {
  auto runner = std::make_shared<FakeCommandRunner>();
  // A failure to start has no output to parse, so its text comes back as the error and not as an
  // Unexpected state.
  runner->push(err("No such file or directory"));
  auto state = make_osascript_system_audio(runner)->query_output();
  ASSERT_TRUE(state.is_err());
  EXPECT_EQ(state.error(), "No such file or directory");
}

TEST(OsascriptSystemAudio, MuteTexts) {
  auto runner = std::make_shared<FakeCommandRunner>();
  auto audio = make_osascript_system_audio(runner);
  runner->push(err("not found"));  // a failure to start is ignored
  audio->set_output_muted(true);
  audio->set_output_muted(false);
  EXPECT_EQ(runner->calls(), (std::vector{osascript("set volume output muted true"),
                                          osascript("set volume output muted false")}));
}

TEST(OsascriptSystemAudio, PausesOnlyPlayersThatAnswerYesAndResumesThemInOrder) {
  struct Case {
    Result<std::string> spotify;
    Result<std::string> music;
    std::vector<PausedPlayer> paused;
    std::vector<CommandCall> resume_calls;
  };
  const PausedPlayer spotify{MediaPlayer::Spotify, {}};
  const PausedPlayer music{MediaPlayer::AppleMusic, {}};
  std::vector<Case> cases;
  cases.push_back({std::string("yes\n"), std::string("no\n"), {spotify}, {osascript(SPOTIFY_PLAY)}});
  // Surrounding blanks are trimmed before the comparison, so " yes " counts, and both players
  // resume in the order they were paused.
  cases.push_back({std::string(" yes "), std::string("yes"), {spotify, music},
                   {osascript(SPOTIFY_PLAY), osascript(MUSIC_PLAY)}});
  // The comparison is case-sensitive: "Yes" does not count as a pause.
  cases.push_back({std::string("no"), std::string("Yes"), {}, {}});
  // A failed Spotify command counts as not paused and does not keep Music from being asked.
  cases.push_back({err("No such file or directory"), std::string("yes\n"), {music}, {osascript(MUSIC_PLAY)}});
  cases.push_back({std::string("yes please"), std::string(""), {}, {}});
  for (auto& c : cases) {
    auto runner = std::make_shared<FakeCommandRunner>();
    auto audio = make_osascript_system_audio(runner);
    // The queue order must match the order in which pause_playing asks: Spotify, then Music.
    runner->push(std::move(c.spotify));
    runner->push(std::move(c.music));
    auto paused = audio->pause_playing();
    EXPECT_EQ(paused, c.paused);
    EXPECT_EQ(runner->calls(), (std::vector{osascript(SPOTIFY_PAUSE), osascript(MUSIC_PAUSE)}));
    // The runner keeps its earlier calls, so the two pause calls are counted here and cut off
    // below, leaving just those made by resume.
    auto before = runner->calls().size();
    audio->resume(paused);
    auto calls = runner->calls();
    EXPECT_EQ(std::vector<CommandCall>(calls.begin() + static_cast<long>(before), calls.end()), c.resume_calls);
  }
}

TEST(OsascriptSystemAudio, OtherPlayersRunNothingOnResume) {
  auto runner = std::make_shared<FakeCommandRunner>();
  make_osascript_system_audio(runner)->resume({{MediaPlayer::Playerctl, "vlc"}, {MediaPlayer::SystemMediaKey, {}}});
  EXPECT_TRUE(runner->calls().empty());
}

TEST(ProcessCommandRunner, PassesArgumentsUnchangedAndReadsStandardOutput) {
  auto runner = make_process_command_runner();
  // printf reuses its format for each further argument, so three arguments give three pieces
  // ending in "|". The shell syntax in them comes out as plain text because no shell stands
  // between.
  auto out = runner->run("printf", {"%s|", "a b", "$(echo no)", "; rm -rf x"});
  ASSERT_TRUE(out.is_ok()) << out.error();
  EXPECT_EQ(*out, "a b|$(echo no)|; rm -rf x|");
  // Exit status and error output are not looked at; invalid UTF-8 is replaced.
  auto failing = runner->run("sh", {"-c", "printf 'ok\\377'; echo oops >&2; exit 3"});
  ASSERT_TRUE(failing.is_ok());
  // Octal 377 is the byte 0xFF, which cannot occur in UTF-8; it becomes U+FFFD, the three bytes EF
  // BF BD.
  EXPECT_EQ(*failing, "ok\xEF\xBF\xBD");
  auto missing = runner->run("brindlow-no-such-program", {});
  ASSERT_TRUE(missing.is_err());
  EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace brindlow::os
