#pragma once
// Media pause and output mute around a recording.
//
// MediaControl pauses the players that are playing when a recording starts
// and resumes exactly those when it stops (`PAUSED_APPS`). OutputMute mutes
// the system output while the microphone records, unless the user had
// already silenced it, and unmutes only what it muted; the recording
// manager's `did_mute` flag records that.
//
// Lock order: the stream-open check (the manager's is_open lock) before
// `did_mute`'s lock, as in the manager's stream close; `PAUSED_APPS`'s lock
// is taken alone and held across the player commands, so a resume never
// interleaves with a pause.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os/system_audio.h"

namespace brindlow::platform {

// "[Spotify, AppleMusic]", "[]".
std::string player_list_text(const std::vector<os::PausedPlayer>& players);

class MediaControl {
 public:
  explicit MediaControl(std::shared_ptr<os::SystemAudio> system_audio);

  // Forgets an earlier list that was never resumed, then pauses the players
  // playing now and keeps them.
  void pause_media();
  // Resumes the kept players once and empties the list.
  void resume_media();
  std::vector<os::PausedPlayer> paused_apps() const;

 private:
  std::shared_ptr<os::SystemAudio> system_audio_;
  mutable std::mutex paused_apps_mutex_;
  std::vector<os::PausedPlayer> paused_apps_;  // PAUSED_APPS
};

// The recording manager's side of the mute, handed in so that the decision
// can be made under its locks.
struct MuteHooks {
  std::function<bool()> mute_while_recording;  // the setting, read fresh
  // Runs `step` holding the stream-open and did_mute locks, when the stream
  // is open; `step` gets the current did_mute and answers the new one.
  std::function<void(const std::function<bool(bool did_mute)>& step)> with_open_stream;
  // Runs `step` holding did_mute's lock.
  std::function<void(const std::function<bool(bool did_mute)>& step)> with_did_mute;
};

class OutputMute {
 public:
  OutputMute(std::shared_ptr<os::SystemAudio> system_audio, MuteHooks hooks);

  void set_mute(bool muted);
  void apply_mute();
  void remove_mute();

 private:
  std::shared_ptr<os::SystemAudio> system_audio_;
  MuteHooks hooks_;
};

}  // namespace brindlow::platform
