#include "audio/audio_settings_access.h"

#include <mutex>
#include <vector>

namespace brindlow::audio {

namespace {

// The pauses are learnt at every stop, and storing them costs a rewrite of
// the settings file and two keyring round trips for the digest: the stop
// hands them to a writer thread of this adapter and goes on to the paste.
// Only the latest window is written; one that arrives while a write is
// under way replaces any still waiting. Destruction waits for what is
// waiting, so what the user's speech taught survives a normal exit.
class AudioSettingsAdapter final : public AudioSettingsAccess {
 public:
  explicit AudioSettingsAdapter(settings::SettingsAccess access) : access_(std::move(access)) {}

  AudioSettings read() override { return audio_settings_of(access_.read()); }
  void write_speaking_rate_pauses(const std::vector<std::uint64_t>& pauses) override {
    // Held while the window is handed over, so the window written last is
    // the one posted last.
    std::lock_guard lock(mutex_);
    // An unchanged window (a stop that heard no new pause) costs nothing.
    if (pauses == last_posted_) return;
    last_posted_ = pauses;
    writes_.replace([this, pauses] {
      settings::update_through(access_, [&](settings::AppSettings& record) { record.speaking_rate_pauses = pauses; });
    });
  }

 private:
  settings::SettingsAccess access_;
  std::mutex mutex_;
  std::vector<std::uint64_t> last_posted_;  // guarded by mutex_
  settings::LaterWrites writes_;            // last: its writes use access_
};

}  // namespace

AudioSettings audio_settings_of(const settings::AppSettings& record) {
  AudioSettings out;
  out.selected_microphone = record.selected_microphone;
  out.selected_microphone_index = record.selected_microphone_index;
  out.clamshell_microphone = record.clamshell_microphone;
  out.clamshell_microphone_index = record.clamshell_microphone_index;
  out.always_on_microphone = record.always_on_microphone;
  out.whisper_mode = record.whisper_mode;
  out.speaking_rate_pauses = record.speaking_rate_pauses;
  return out;
}

std::shared_ptr<AudioSettingsAccess> make_audio_settings_access(settings::SettingsAccess access) {
  return std::make_shared<AudioSettingsAdapter>(std::move(access));
}

}  // namespace brindlow::audio
