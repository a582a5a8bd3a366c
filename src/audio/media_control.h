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
#include <optional>
#include <string>
#include <vector>

#include "os/json_file_store.h"
#include "os/system_audio.h"

namespace brindlow::audio {

// The paused players by kind: "[Playerctl, Playerctl]", "[]".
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

// The output this application muted, kept by name: unmuting "the default"
// would miss it once the user switched outputs during the recording. The
// name is also kept in a state file (key "muted_output"), so a mute left
// behind by a process that could not undo it (a crash, a kill) is undone
// at the next start.
inline constexpr const char* OUTPUT_MUTE_STATE_FILE = "output_mute_state.json";

class OutputMute {
 public:
  // `state` may be null: nothing outlives the process then.
  OutputMute(std::shared_ptr<os::SystemAudio> system_audio, MuteHooks hooks,
             std::shared_ptr<os::JsonFileStore> state = nullptr);

  void set_mute(bool muted);
  void apply_mute();
  void remove_mute();
  // Unmutes the output this object muted, if any, and forgets it. Takes no
  // lock of the manager: the stream close calls it holding did_mute.
  void unmute_remembered();
  // At start: undoes a mute that the state file says an earlier process
  // left behind, and clears the record.
  void repair_left_behind();

 private:
  void remember(std::optional<std::string> output);

  std::shared_ptr<os::SystemAudio> system_audio_;
  MuteHooks hooks_;
  std::shared_ptr<os::JsonFileStore> state_;
  std::mutex muted_output_mutex_;  // a leaf
  std::optional<std::string> muted_output_;
};

}  // namespace brindlow::audio
