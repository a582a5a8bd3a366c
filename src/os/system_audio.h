#pragma once
// SystemAudio: the system's sound output and the media players of the
// desktop, as the feedback sounds, the output mute and the media pause see
// them. The Linux strategy reads and mutes the default sink through libpulse
// and drives MPRIS players through libplayerctl; tests use FakeSystemAudio
// (os/fake/fake_system_audio.h).
//
// Thread-safety: every member may be called from any thread; each call
// waits for its answer with no time limit.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace brindlow::os {

// What a volume query found.
struct OutputState {
  enum class Kind { Silent, Audible };
  Kind kind = Kind::Audible;
};

// A player this application paused: an MPRIS player reached through
// libplayerctl ("Playerctl"), told apart by its `instance`.
enum class MediaPlayer { Playerctl };
std::string_view media_player_name(MediaPlayer player);

struct PausedPlayer {
  MediaPlayer player = MediaPlayer::Playerctl;
  std::string instance;
  bool operator==(const PausedPlayer&) const = default;
};

class SystemAudio {
 public:
  virtual ~SystemAudio() = default;
  // Whether the output is muted or at volume 0. Error: the query could not
  // be run (the system's text).
  virtual Result<OutputState> query_output() = 0;
  // Mutes (true) or unmutes the output; failures are ignored.
  virtual void set_output_muted(bool muted) = 0;
  // Mutes the output that is the default now and answers its name, so that
  // exactly this output is unmuted later, whatever the default has become.
  // "" where outputs have no names (the default is then meant); nullopt
  // when nothing could be muted.
  virtual std::optional<std::string> mute_default_output() {
    set_output_muted(true);
    return std::string();
  }
  // Unmutes the output of that name ("": the default); a missing output or
  // a failure is ignored.
  virtual void unmute_output(const std::string& name) {
    (void)name;
    set_output_muted(false);
  }
  // A program that unmutes the output of that name by itself, for when this
  // process can no longer do it (a fault: os/crash_cleanup.h): its argument
  // list, an absolute path first. Empty when there is none.
  virtual std::vector<std::string> unmute_command(const std::string& name) {
    (void)name;
    return {};
  }
  // Pauses every player that is playing now and answers those it paused,
  // in query order; a player that cannot be asked counts as not playing.
  virtual std::vector<PausedPlayer> pause_playing() = 0;
  // Starts the given players again, in order; failures are ignored.
  virtual void resume(const std::vector<PausedPlayer>& players) = 0;
};

// The Linux strategy: the default sink of the sound server and the MPRIS
// players on the session bus. Error: the sound server's event loop cannot
// start.
Result<std::shared_ptr<SystemAudio>> make_linux_system_audio();

}  // namespace brindlow::os
