#include "audio/media_control.h"

#include <gtest/gtest.h>

#include <mutex>

#include "os/fake/fake_system_audio.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::audio {
namespace {

using os::FakePlayer;
using os::FakeSystemAudio;
using os::MediaPlayer;
using os::PausedPlayer;

TEST(MediaControl, ListsPlayersByName) {
  EXPECT_EQ(player_list_text({}), "[]");
  EXPECT_EQ(player_list_text({{MediaPlayer::Playerctl, "vlc"}}), "[Playerctl]");
  EXPECT_EQ(player_list_text({{MediaPlayer::Playerctl, "vlc"}, {MediaPlayer::Playerctl, "radio"}}),
            "[Playerctl, Playerctl]");
}

TEST(MediaControl, ResumesOnlyThePlayersItPausedOnce) {
  testing::LogCapture logs;
  auto system = std::make_shared<FakeSystemAudio>();
  system->add_player({"radio", true});
  system->add_player({"podcast", false});  // paused by the user: left alone
  MediaControl media(system);
  media.pause_media();
  EXPECT_FALSE(system->playing("radio"));
  EXPECT_EQ(media.paused_apps(), (std::vector<PausedPlayer>{{MediaPlayer::Playerctl, "radio"}}));
  EXPECT_TRUE(logs.contains("media_control: paused [Playerctl]"));
  media.resume_media();
  EXPECT_TRUE(system->playing("radio"));
  EXPECT_FALSE(system->playing("podcast"));
  EXPECT_TRUE(logs.contains("media_control: resuming [Playerctl]"));
  media.resume_media();
  EXPECT_EQ(system->resume_calls(), std::vector<std::string>{"radio"});
}

TEST(MediaControl, NothingPlayingLogsEmptyListAndResumesNothing) {
  testing::LogCapture logs;
  auto system = std::make_shared<FakeSystemAudio>();
  MediaControl media(system);
  media.pause_media();
  EXPECT_TRUE(logs.contains("media_control: paused []"));
  media.resume_media();
  EXPECT_TRUE(system->resume_calls().empty());
  EXPECT_FALSE(logs.contains("media_control: resuming"));
}

TEST(MediaControl, ASecondPauseDropsTheFirstList) {
  auto system = std::make_shared<FakeSystemAudio>();
  system->add_player({"radio", true});
  MediaControl media(system);
  media.pause_media();
  media.pause_media();  // radio is paused now, so nothing is kept
  EXPECT_TRUE(media.paused_apps().empty());
  media.resume_media();
  EXPECT_TRUE(system->resume_calls().empty());
}

// The manager's two flags, as AudioRecordingManager holds them.
struct ManagerFlags {
  std::mutex is_open_mutex;
  bool is_open = true;
  std::mutex did_mute_mutex;
  bool did_mute = false;
  bool mute_while_recording = true;

  MuteHooks hooks() {
    MuteHooks h;
    h.mute_while_recording = [this] { return mute_while_recording; };
    h.with_open_stream = [this](const std::function<bool(bool)>& step) {
      std::lock_guard open(is_open_mutex);
      if (!is_open) return;
      std::lock_guard mute(did_mute_mutex);
      did_mute = step(did_mute);
    };
    h.with_did_mute = [this](const std::function<bool(bool)>& step) {
      std::lock_guard mute(did_mute_mutex);
      did_mute = step(did_mute);
    };
    return h;
  }
};

TEST(OutputMute, MutesAndUnmutesOnlyWhatItMuted) {
  struct Case {
    const char* name;
    std::function<void(FakeSystemAudio&, ManagerFlags&)> set;
    std::size_t queries;
    std::vector<bool> mute_calls;  // after apply_mute and two remove_mute calls
    std::string log;
  } cases[] = {
      {"audible", [](FakeSystemAudio&, ManagerFlags&) {}, 1, {true, false}, "Mute applied"},
      {"user muted", [](FakeSystemAudio& s, ManagerFlags&) { s.set_muted(true); }, 1, {},
       "System already muted by user, skipping app mute"},
      {"volume 0", [](FakeSystemAudio& s, ManagerFlags&) { s.set_volume_percent(0); }, 1, {},
       "System already muted by user, skipping app mute"},
      {"query fails", [](FakeSystemAudio& s, ManagerFlags&) { s.set_query_error("No such file or directory"); }, 1,
       {true, false}, "Mute applied"},
      {"setting off", [](FakeSystemAudio&, ManagerFlags& m) { m.mute_while_recording = false; }, 0, {}, ""},
      {"stream closed", [](FakeSystemAudio&, ManagerFlags& m) { m.is_open = false; }, 0, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture logs;
    auto system = std::make_shared<FakeSystemAudio>();
    ManagerFlags flags;
    c.set(*system, flags);
    const bool user_muted = system->muted();
    OutputMute mute(system, flags.hooks());
    mute.apply_mute();
    EXPECT_EQ(system->query_count(), c.queries);
    mute.remove_mute();
    mute.remove_mute();
    EXPECT_EQ(system->mute_calls(), c.mute_calls);
    EXPECT_FALSE(flags.did_mute);
    EXPECT_EQ(system->muted(), user_muted);  // the user's own mute stays
    if (!c.log.empty()) {
      EXPECT_TRUE(logs.contains(c.log));
    }
    if (c.mute_calls.size() == 2) {
      EXPECT_TRUE(logs.contains("Mute removed"));
    }
  }
}

// The mute follows the output it was put on: a switch of the default output
// during the recording must neither unmute the new default nor leave the
// old one muted.
TEST(OutputMute, UnmutesTheOutputItMutedAfterTheDefaultChanged) {
  auto system = std::make_shared<FakeSystemAudio>();
  ManagerFlags flags;
  OutputMute mute(system, flags.hooks());
  mute.apply_mute();
  ASSERT_TRUE(system->muted("Speakers"));
  system->set_default_output("Headphones");
  system->set_muted(true);  // the user's own mute on the new default
  mute.remove_mute();
  EXPECT_FALSE(system->muted("Speakers"));
  EXPECT_TRUE(system->muted("Headphones")) << "the user's mute of another output was undone";
  // The stream close takes the same road.
  system->set_default_output("Speakers");
  mute.apply_mute();
  mute.unmute_remembered();
  mute.unmute_remembered();
  EXPECT_FALSE(system->muted("Speakers"));
  EXPECT_EQ(system->mute_calls(), (std::vector<bool>{true, false, true, false}));
}

// A process that ends without undoing its mute (a crash, a kill) leaves the
// name in the state file; the next start undoes exactly that mute.
TEST(OutputMute, TheNextStartUndoesAMuteLeftBehind) {
  testing::TempDir dir;
  testing::FakeClock clock;
  const auto file = dir / OUTPUT_MUTE_STATE_FILE;
  auto system = std::make_shared<FakeSystemAudio>();
  {
    ManagerFlags flags;
    OutputMute crashed(system, flags.hooks(), os::JsonFileStore::open(file, clock).value());
    crashed.apply_mute();
    // ... and the process ends here, muted.
  }
  ASSERT_TRUE(system->muted("Speakers"));
  system->set_default_output("Headphones");
  {
    ManagerFlags flags;
    OutputMute next(system, flags.hooks(), os::JsonFileStore::open(file, clock).value());
    next.repair_left_behind();
  }
  EXPECT_FALSE(system->muted("Speakers"));
  EXPECT_FALSE(system->muted("Headphones"));
  // Repaired once: a later start finds nothing to undo.
  ManagerFlags flags;
  OutputMute later(system, flags.hooks(), os::JsonFileStore::open(file, clock).value());
  later.repair_left_behind();
  EXPECT_EQ(system->mute_calls(), (std::vector<bool>{true, false}));

  // A mute undone in time leaves nothing behind either.
  later.apply_mute();
  later.remove_mute();
  OutputMute after_clean_exit(system, flags.hooks(), os::JsonFileStore::open(file, clock).value());
  after_clean_exit.repair_left_behind();
  EXPECT_EQ(system->mute_calls(), (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace brindlow::audio
