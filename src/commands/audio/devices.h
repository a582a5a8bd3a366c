#pragma once
// The microphone and output device commands: microphone and recording mode,
// the device lists, the dictation and closed-lid microphones, the output
// device of the feedback sounds, the level test, the access probe and the
// custom-sound check.
//
// Every settings change goes through SettingsHooks::update, so a writer on
// another thread never loses its change to one of these. The mode and
// microphone setters ask the recorder only while no dictation operation is
// active; a successful change ends with the warm-up request named after the
// command, a failed one makes none.
//
// Log target: "brindlow_app_lib::commands::audio".
// Thread-safety: any thread. The dispatcher runs the setters and the level
// test's start and stop one at a time, in the order they were called, off
// the main thread; the device lists, the microphone getters (a selection
// stored by name is looked up in the list) and the probe on the blocking
// pool; the other getters on the main thread, over the committed record. No
// lock is held across steps (the recorder guards its own state).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/record.h"
#include "common/result.h"
#include "commands/settings_hooks.h"
#include "os/audio_host.h"
#include "settings/recording.h"

namespace brindlow::audio {
class AudioRecordingManager;
}

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::commands::audio {

inline constexpr const char* MICROPHONE_MODE_REQUESTER = "microphone-mode-changed";
inline constexpr const char* RECORDING_MODE_REQUESTER = "recording-mode-changed";
inline constexpr const char* SELECTED_MICROPHONE_REQUESTER = "selected-microphone-changed";
inline constexpr const char* CLAMSHELL_MICROPHONE_REQUESTER = "clamshell-microphone-changed";

// One entry of a device list as the front end reads it.
struct AudioDevice {
  std::string index;  // "default", or the position among the listed devices
  std::string name;
  bool is_default = false;
  static const json::Record<AudioDevice>& json_record();
  bool operator==(const AudioDevice&) const = default;
};

// Whether the user's own start and stop sounds are present.
struct CustomSounds {
  bool start = false;
  bool stop = false;
  static const json::Record<CustomSounds>& json_record();
};

struct AudioCommandContext {
  std::shared_ptr<brindlow::audio::AudioRecordingManager> recorder;  // required by the recorder commands
  std::shared_ptr<os::AudioHost> host;                               // required by the device commands
  // Whether a dictation operation is active, read once per command;
  // empty: none is.
  std::function<bool()> operation_active;
  SettingsHooks settings;
  // The warm-up status refresh after a change, given the requester name;
  // may be empty.
  std::function<void(std::string_view requester)> request_warmup;
};

// Error: "Failed to update microphone mode: " + the recorder's text; the
// setting is then unchanged.
Result<void> update_microphone_mode(const AudioCommandContext& ctx, bool always_on);
Result<void> change_recording_mode(const AudioCommandContext& ctx, brindlow::settings::RecordingMode mode);
bool get_microphone_mode(const AudioCommandContext& ctx);

// The "default" entry, then every device in enumeration order. Errors:
// "Failed to list audio devices: " / "Failed to list output devices: " +
// the host's text.
Result<std::vector<AudioDevice>> get_available_microphones(os::AudioHost& host);
Result<std::vector<AudioDevice>> get_available_output_devices(os::AudioHost& host);

// "default" clears the selection; any other selector must name exactly one
// input device (by index first, then by name), else the resolution's error
// is answered and nothing is written. When the recorder refuses the new
// device the two fields get their previous values back and the error is
// "Failed to update selected device: " (clamshell: "Failed to update
// clamshell microphone: ") + the recorder's text.
Result<void> set_selected_microphone(const AudioCommandContext& ctx, const std::string& selector);
Result<void> set_clamshell_microphone(const AudioCommandContext& ctx, const std::string& selector);
// The stored index as is; else the stored name's current index; else
// "default" (also when the stored name matches no device now).
std::string get_selected_microphone(const AudioCommandContext& ctx);
std::string get_clamshell_microphone(const AudioCommandContext& ctx);

// Stores the selector as given once some output device has it as index or
// name. Errors: "Failed to list output devices: " + the host's text;
// "Output device '<s>' not found".
Result<void> set_selected_output_device(const AudioCommandContext& ctx, const std::string& selector);
std::string get_selected_output_device(const AudioCommandContext& ctx);

// Errors: "Cannot test microphone while recording is active"; "Failed to
// start microphone test: " + the recorder's text.
Result<void> start_microphone_level_test(const AudioCommandContext& ctx);
// Closes the stream unless a recording runs or the microphone is always on.
void stop_microphone_level_test(const AudioCommandContext& ctx);

// Opens a recorder of its own on the default input and closes it again;
// false, with a warning line, when it cannot be opened. Blocks until the
// stream started or failed.
bool probe_microphone_access(const std::shared_ptr<os::AudioHost>& host);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& audio_device_type();
const catalogue::NamedType& custom_sounds_type();

}  // namespace brindlow::commands::audio
