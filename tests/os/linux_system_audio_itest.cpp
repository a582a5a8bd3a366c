// The Linux strategy over the PulseAudio server of scripts/test-env: the
// mute it sets is the default sink's, as pactl reports it, and a muted sink
// or one at volume 0 reads as silent.
#include "os/system_audio.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/subprocess.h"

namespace brindlow::os {
namespace {

using testing::run_process;

std::string pactl(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/pactl"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto result = run_process(argv);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

class LinuxSystemAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("BRINDLOW_TEST_PULSE")) GTEST_SKIP() << "needs the PulseAudio server of scripts/test-env";
    auto made = make_linux_system_audio();
    ASSERT_TRUE(made.is_ok()) << made.error();
    audio = std::move(made).value();
    saved_mute_ = pactl({"get-sink-mute", "@DEFAULT_SINK@"});
    pactl({"set-sink-mute", "@DEFAULT_SINK@", "0"});
    pactl({"set-sink-volume", "@DEFAULT_SINK@", "50%"});
  }
  void TearDown() override {
    if (!audio) return;
    pactl({"set-sink-volume", "@DEFAULT_SINK@", "100%"});
    pactl({"set-sink-mute", "@DEFAULT_SINK@", saved_mute_.find("yes") != std::string::npos ? "1" : "0"});
  }
  OutputState::Kind kind() {
    auto state = audio->query_output();
    EXPECT_TRUE(state.is_ok()) << state.error();
    return state.is_ok() ? state->kind : OutputState::Kind::Unexpected;
  }
  std::shared_ptr<SystemAudio> audio;
  std::string saved_mute_;
};

TEST_F(LinuxSystemAudio, MuteAndUnmuteChangeTheDefaultSink) {
  EXPECT_EQ(kind(), OutputState::Kind::Audible);
  audio->set_output_muted(true);
  EXPECT_EQ(pactl({"get-sink-mute", "@DEFAULT_SINK@"}), "Mute: yes\n");
  EXPECT_EQ(kind(), OutputState::Kind::Silent);
  audio->set_output_muted(false);
  EXPECT_EQ(pactl({"get-sink-mute", "@DEFAULT_SINK@"}), "Mute: no\n");
  EXPECT_EQ(kind(), OutputState::Kind::Audible);
}

TEST_F(LinuxSystemAudio, VolumeZeroReadsAsSilent) {
  pactl({"set-sink-volume", "@DEFAULT_SINK@", "0%"});
  EXPECT_EQ(kind(), OutputState::Kind::Silent);
  pactl({"set-sink-volume", "@DEFAULT_SINK@", "1%"});
  EXPECT_EQ(kind(), OutputState::Kind::Audible);
}

TEST_F(LinuxSystemAudio, NoPlayersOnTheBusPausesNothing) {
  // The test bus has no media player unless a test starts one.
  auto paused = audio->pause_playing();
  audio->resume(paused);
  for (const auto& p : paused) EXPECT_EQ(p.player, MediaPlayer::Playerctl);
}

}  // namespace
}  // namespace brindlow::os
