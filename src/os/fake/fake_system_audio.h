#pragma once
// A fake SystemAudio: it keeps an output
// state and a set of players in memory and records what was asked of it.
//
// Thread-safety: all members lock; any thread may call them.

#include <condition_variable>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "os/system_audio.h"

namespace brindlow::os {

struct FakePlayer {
  std::string instance;
  bool playing = false;
  bool controllable = true;  // false: queries and commands fail
};

class FakeSystemAudio final : public SystemAudio {
 public:
  void set_muted(bool muted);
  void set_volume_percent(int percent);
  void set_query_error(std::optional<std::string> error);
  void add_player(FakePlayer player);
  void remove_player(const std::string& instance);
  // Outputs have names; the first default is "Speakers". Another name adds
  // that output, unmuted, and makes it the default.
  void set_default_output(const std::string& name);
  // While held, unmute_output waits, as a stopped sound server keeps its
  // client waiting; the release lets it and every later one through.
  void hold_unmutes();
  void release_unmutes();

  bool muted() const;  // the default output's
  bool muted(const std::string& output) const;
  bool playing(const std::string& instance) const;
  std::size_t query_count() const;
  std::vector<bool> mute_calls() const;              // each mute (true) or unmute (false) asked
  std::vector<std::string> resume_calls() const;     // each instance resumed

  Result<OutputState> query_output() override;
  void set_output_muted(bool muted) override;
  std::optional<std::string> mute_default_output() override;
  void unmute_output(const std::string& name) override;
  std::vector<PausedPlayer> pause_playing() override;
  void resume(const std::vector<PausedPlayer>& players) override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, bool> muted_by_output_{{"Speakers", false}};
  std::string default_output_ = "Speakers";
  int volume_percent_ = 50;
  std::optional<std::string> query_error_;
  std::vector<FakePlayer> players_;
  std::size_t queries_ = 0;
  std::vector<bool> mute_calls_;
  std::vector<std::string> resume_calls_;
  bool unmutes_held_ = false;
  std::condition_variable unmutes_released_;
};

}  // namespace brindlow::os
