/*
 * Models sound outputs as a map from name to mute flag, with one of them the default, next to one
 * volume shared by all outputs and a list of players. Tests change this state through the setters,
 * the code under test through the SystemAudio overrides, and only the overrides write to the call
 * logs. The default output must have an entry in the map, because some readers look it up with
 * at(), which throws for an unknown name.
 */
#include "os/fake/fake_system_audio.h"

#include <algorithm>
#include <optional>

namespace brindlow::os {

void FakeSystemAudio::set_muted(bool muted) {
  std::lock_guard lock(mutex_);
  muted_by_output_[default_output_] = muted;
}
void FakeSystemAudio::set_default_output(const std::string& name) {
  std::lock_guard lock(mutex_);
  // Leaves a known output's flag alone, so switching back to an output finds it muted or not as it
  // was left.
  muted_by_output_.try_emplace(name, false);
  default_output_ = name;
}
void FakeSystemAudio::set_volume_percent(int percent) {
  std::lock_guard lock(mutex_);
  volume_percent_ = percent;
}
void FakeSystemAudio::set_query_error(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  query_error_ = std::move(error);
}
void FakeSystemAudio::add_player(FakePlayer player) {
  std::lock_guard lock(mutex_);
  players_.push_back(std::move(player));
}
void FakeSystemAudio::remove_player(const std::string& instance) {
  std::lock_guard lock(mutex_);
  std::erase_if(players_, [&](const FakePlayer& p) { return p.instance == instance; });
}
bool FakeSystemAudio::muted() const {
  std::lock_guard lock(mutex_);
  return muted_by_output_.at(default_output_);
}
bool FakeSystemAudio::muted(const std::string& output) const {
  std::lock_guard lock(mutex_);
  auto it = muted_by_output_.find(output);
  // An output that was never added reads as unmuted.
  return it != muted_by_output_.end() && it->second;
}
bool FakeSystemAudio::playing(const std::string& instance) const {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(players_.begin(), players_.end(), [&](const FakePlayer& p) { return p.instance == instance; });
  return it != players_.end() && it->playing;
}
std::size_t FakeSystemAudio::query_count() const {
  std::lock_guard lock(mutex_);
  return queries_;
}
std::vector<bool> FakeSystemAudio::mute_calls() const {
  std::lock_guard lock(mutex_);
  return mute_calls_;
}
std::vector<std::string> FakeSystemAudio::resume_calls() const {
  std::lock_guard lock(mutex_);
  return resume_calls_;
}

Result<OutputState> FakeSystemAudio::query_output() {
  std::lock_guard lock(mutex_);
  ++queries_;
  if (query_error_) return err(*query_error_);
  // Either cause is enough: an unmuted output at volume 0 is Silent, at volume 50 it is Audible.
  bool silent = muted_by_output_.at(default_output_) || volume_percent_ == 0;
  return OutputState{silent ? OutputState::Kind::Silent : OutputState::Kind::Audible};
}

void FakeSystemAudio::set_output_muted(bool muted) {
  std::lock_guard lock(mutex_);
  mute_calls_.push_back(muted);
  muted_by_output_[default_output_] = muted;
}

std::optional<std::string> FakeSystemAudio::mute_default_output() {
  std::lock_guard lock(mutex_);
  mute_calls_.push_back(true);
  muted_by_output_[default_output_] = true;
  // The name lets the caller unmute this same output later, even if the default has changed by
  // then.
  return default_output_;
}

void FakeSystemAudio::hold_unmutes() {
  std::lock_guard lock(mutex_);
  unmutes_held_ = true;
}

void FakeSystemAudio::release_unmutes() {
  {
    std::lock_guard lock(mutex_);
    unmutes_held_ = false;
  }
  // Wakes all waiters, since several threads may be held; the mutex is already free for them to
  // take.
  unmutes_released_.notify_all();
}

void FakeSystemAudio::unmute_output(const std::string& name) {
  std::unique_lock lock(mutex_);
  // The wait gives up the mutex, so other members keep working while an unmute is held. The call
  // is logged only once it gets through.
  unmutes_released_.wait(lock, [this] { return !unmutes_held_; });
  mute_calls_.push_back(false);
  // An empty name means the default output at this moment, after the wait. An unknown name is
  // logged but changes no output.
  auto it = muted_by_output_.find(name.empty() ? default_output_ : name);
  if (it != muted_by_output_.end()) it->second = false;
}

std::vector<PausedPlayer> FakeSystemAudio::pause_playing() {
  std::lock_guard lock(mutex_);
  std::vector<PausedPlayer> paused;
  for (auto& player : players_) {
    // Only players stopped by this call are returned, so resuming from the list does not start one
    // that was already paused.
    if (!player.controllable || !player.playing) continue;
    player.playing = false;
    paused.push_back({MediaPlayer::Playerctl, player.instance});
  }
  return paused;
}

void FakeSystemAudio::resume(const std::vector<PausedPlayer>& players) {
  std::lock_guard lock(mutex_);
  for (const auto& paused : players) {
    // Logged before the player is looked up, so a removed or uncontrollable player appears in the
    // log although nothing starts.
    resume_calls_.push_back(paused.instance);
    for (auto& player : players_)
      if (player.instance == paused.instance && player.controllable) player.playing = true;
  }
}

}  // namespace brindlow::os
