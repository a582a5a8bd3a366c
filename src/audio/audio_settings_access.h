#pragma once
// The recording manager's slice of the settings record: the microphones, the
// always-on and whisper modes and the learnt pauses, read and written
// through the application's settings access.
//
// Thread-safety: the adapter writes the learnt pauses on a thread of its own
// (the stop must not wait for the keyring) and its destruction waits for the
// write still waiting; reads may come from any thread.

#include <memory>

#include "audio/recording.h"
#include "settings/settings_access.h"

namespace brindlow::audio {

AudioSettings audio_settings_of(const settings::AppSettings& record);
std::shared_ptr<AudioSettingsAccess> make_audio_settings_access(settings::SettingsAccess access);

}  // namespace brindlow::audio
