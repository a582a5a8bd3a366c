/*
 * Pauses media players and mutes the system output around a recording, keeping just enough state
 * to undo both. Pausing stores a list of players that resuming consumes. Muting runs inside the
 * hooks' locks, and the name of the muted output then goes to memory, to the crash cleanup and,
 * when there is one, to the state file. Unmuting works from that name and clears those records,
 * whether at the end of a recording or at the next start.
 */
#include "audio/media_control.h"

#include <utility>

#include "common/log.h"
#include "os/crash_cleanup.h"

namespace brindlow::audio {

namespace {

const logging::Logger MEDIA_LOG("brindlow_app_lib::platform::media_control");
const logging::Logger AUDIO_LOG("brindlow_app_lib::managers::audio");

constexpr const char* MUTED_OUTPUT_KEY = "muted_output";

}  // namespace

std::string player_list_text(const std::vector<os::PausedPlayer>& players) {
  std::string text = "[";
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (i) text += ", ";
    text += os::media_player_name(players[i].player);
  }
  return text + "]";
}

MediaControl::MediaControl(std::shared_ptr<os::SystemAudio> system_audio) : system_audio_(std::move(system_audio)) {}

void MediaControl::pause_media() {
  std::lock_guard lock(paused_apps_mutex_);
  // Without system audio the assignment below is skipped, so this clear is what keeps an old list
  // from being resumed later.
  paused_apps_.clear();
  if (system_audio_) paused_apps_ = system_audio_->pause_playing();
  MEDIA_LOG.debug("media_control: paused {}", player_list_text(paused_apps_));
}

void MediaControl::resume_media() {
  std::lock_guard lock(paused_apps_mutex_);
  if (paused_apps_.empty()) return;
  MEDIA_LOG.debug("media_control: resuming {}", player_list_text(paused_apps_));
  // The list is emptied before the players resume, so a second call returns early instead of
  // resuming them again.
  std::vector<os::PausedPlayer> players = std::exchange(paused_apps_, {});
  if (system_audio_) system_audio_->resume(players);
}

std::vector<os::PausedPlayer> MediaControl::paused_apps() const {
  std::lock_guard lock(paused_apps_mutex_);
  return paused_apps_;
}

OutputMute::OutputMute(std::shared_ptr<os::SystemAudio> system_audio, MuteHooks hooks,
                       std::shared_ptr<os::JsonFileStore> state)
    : system_audio_(std::move(system_audio)), hooks_(std::move(hooks)), state_(std::move(state)) {}

void OutputMute::remember(std::optional<std::string> output) {
  std::lock_guard lock(muted_output_mutex_);
  muted_output_ = std::move(output);
  // A fault that ends the process while the output is muted runs this on
  // its way out; the state file below is the next start's second chance.
  if (muted_output_ && system_audio_) {
    os::arm_crash_cleanup(system_audio_->unmute_command(*muted_output_));
  } else {
    os::disarm_crash_cleanup();
  }
  if (!state_) return;
  // Forgetting writes a JSON null, which the is_string check in repair_left_behind reads as
  // nothing to undo.
  state_->set(MUTED_OUTPUT_KEY, muted_output_ ? nlohmann::json(*muted_output_) : nlohmann::json(nullptr));
  if (auto saved = state_->save(); saved.is_err()) AUDIO_LOG.warn("Failed to record the output mute: {}", saved.error());
}

void OutputMute::unmute_remembered() {
  std::optional<std::string> output;
  {
    std::lock_guard lock(muted_output_mutex_);
    // Copied out so the lock is free again: remember takes the same non-recursive mutex and would
    // deadlock.
    output = muted_output_;
  }
  if (!output) return;
  if (system_audio_) system_audio_->unmute_output(*output);
  // Cleared only after the unmute, so a process that dies between the two leaves the record in
  // place.
  remember(std::nullopt);
}

void OutputMute::repair_left_behind() {
  if (!state_) return;
  auto left = state_->get(MUTED_OUTPUT_KEY);
  if (!left || !left->is_string()) return;
  const std::string output = left->get<std::string>();
  AUDIO_LOG.info("Undoing the output mute an earlier run left on '{}'", output);
  if (system_audio_) system_audio_->unmute_output(output);
  remember(std::nullopt);
}

void OutputMute::set_mute(bool muted) {
  // Bypasses remember, so no record of this mute is kept for a later undo.
  if (system_audio_) system_audio_->set_output_muted(muted);
}

void OutputMute::apply_mute() {
  if (!hooks_.mute_while_recording || !hooks_.mute_while_recording()) return;
  if (!hooks_.with_open_stream) return;
  hooks_.with_open_stream([this](bool did_mute) {
    // A query that cannot run or reads oddly lets the mute go ahead.
    bool silenced = false;
    if (system_audio_) {
      auto state = system_audio_->query_output();
      silenced = state.is_ok() && state->kind == os::OutputState::Kind::Silent;
    }
    if (silenced) {
      AUDIO_LOG.debug("System already muted by user, skipping app mute");
      // A repeated call also lands here, silenced by our own mute; passing true through unchanged
      // lets remove_mute still undo it.
      return did_mute;
    }
    auto muted = system_audio_ ? system_audio_->mute_default_output() : std::nullopt;
    if (!muted) return did_mute;
    remember(muted);
    AUDIO_LOG.debug("Mute applied");
    return true;
  });
}

void OutputMute::remove_mute() {
  if (!hooks_.with_did_mute) return;
  hooks_.with_did_mute([this](bool did_mute) {
    // False means the silence, if any, is not ours, so it stays.
    if (!did_mute) return false;
    unmute_remembered();
    AUDIO_LOG.debug("Mute removed");
    return false;
  });
}

}  // namespace brindlow::audio
