#pragma once
// Feedback sounds: the start and stop sounds of a dictation, chosen by the
// settings' sound theme and played on the selected output device at the
// feedback volume, each on a detached thread of its own; plus the test
// playback and the check for the user's custom sound files.
//
// Built-in sounds sit in the resource folder ("marimba_start.wav" ...,
// generated at build time); custom ones ("custom_start.wav",
// "custom_stop.wav") in the application data folder.
//
// Thread-safety: every operation may be called from any thread; nothing is
// kept between calls (the settings are read afresh at each use).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "os/audio_host.h"
#include "os/system_audio.h"
#include "settings/app_settings.h"

namespace brindlow::audio {

enum class SoundType { Start, Stop };

struct CustomSounds {
  bool start = false;
  bool stop = false;
  bool operator==(const CustomSounds&) const = default;
};

struct FeedbackDeps {
  std::shared_ptr<os::AudioHost> host;
  std::shared_ptr<os::SystemAudio> system_audio;  // the output-state query
  std::function<settings::AppSettings()> read_settings;
  std::filesystem::path resource_dir;  // empty: built-in sounds unresolvable
  std::filesystem::path data_dir;      // empty: custom sounds unresolvable
  // Runs a playback off the caller's thread. Default: a detached thread.
  std::function<void(std::function<void()>)> spawn;
};

// The gain a stored feedback volume gives: NaN and negative values play
// silence rather than an inverted or undefined signal.
float effective_volume(float stored);

class AudioFeedback {
 public:
  explicit AudioFeedback(FeedbackDeps deps);

  // Skips when the feedback switch is off or the output is silent; else
  // starts the playback and returns without waiting for the sound.
  void play_feedback_sound(SoundType type) const;
  // The file of the theme's sound; nothing when its base folder is unknown.
  std::optional<std::filesystem::path> resolve_sound_path(settings::SoundTheme theme, SoundType type) const;
  // Plays the file and returns when it has been played. Error: device,
  // stream, file or decoder text.
  Result<void> play_sound_at_path(const std::filesystem::path& path) const;
  // Whether "custom_" + name + ".wav" exists in the data folder.
  bool custom_sound_exists(std::string_view name) const;
  CustomSounds check_custom_sounds() const;
  // The front end's test playback: "start" or "stop", played whatever the
  // feedback switch and output state say; blocks until the sound ends.
  void play_test_sound(std::string_view sound_type) const;

 private:
  FeedbackDeps deps_;
};

}  // namespace brindlow::audio
