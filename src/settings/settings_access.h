#pragma once
// How the start-up and the managers reach the settings: four calls over the
// `AppSettings` record (the application backs them with the settings store),
// and the adapters that give each manager the slice of the record it reads.
// The adapters change the record only through `update`, so a manager's write
// replaces the fields it owns in the current record and nothing else, and a
// record that could not be verified is never overwritten by one. The model
// adapter's own `update` runs the manager's change inside that one step, on
// the model fields as they are then, so a profile refresh or a selection
// stored since the manager's last read is not written over either.
//
// The access is registered as shared state by the setup step so that code
// holding only the application handle (the warm-up status, commands) reads
// the same settings the managers read.
//
// Thread-safety: every call of a `SettingsAccess` may come from any thread;
// the in-memory access locks its record. The model adapter holds no state of
// its own beyond the access it wraps; the audio adapter writes the learnt
// pauses on a thread of its own (the stop must not wait for the keyring) and
// its destruction waits for the write still waiting.
#include <functional>
#include <memory>

#include "audio/recording.h"
#include "stores/history.h"
#include "speech/model.h"
#include "settings/app_settings.h"

namespace brindlow::settings {
class SettingsStore;
}

namespace brindlow::services {

struct SettingsAccess {
  // The start-up load: the settings without the slow adaptive-profile step.
  std::function<settings::AppSettings()> load_fast;
  // A fresh copy of the current settings.
  std::function<settings::AppSettings()> read;
  // Replaces the current settings and persists them; failures are the
  // store's to report.
  std::function<void(const settings::AppSettings&)> write;
  // Reads, changes and writes the current settings as one step; answers the
  // changed record. Unset: `read` then `write`.
  std::function<settings::AppSettings(const std::function<void(settings::AppSettings&)>&)> update;
};

// `access.update`, or `read` then `write` when it is unset.
settings::AppSettings update_through(const SettingsAccess& access,
                                     const std::function<void(settings::AppSettings&)>& change);

// The access the application runs on: the store's start-up read
// (get_settings_fast, which leaves the machine profile of every read to the
// background refresh the caller starts after setup), get_settings,
// write_settings and update_settings.
SettingsAccess store_settings_access(std::shared_ptr<settings::SettingsStore> store);

// Settings that live in this process only, starting from `initial`; nothing
// is written to disk. For tests and benchmarks of the start-up path.
SettingsAccess in_memory_settings_access(settings::AppSettings initial);

audio::AudioSettings audio_settings_of(const settings::AppSettings& record);
stores::HistorySettings history_settings_of(const settings::AppSettings& record);

std::shared_ptr<audio::AudioSettingsAccess> make_audio_settings_access(SettingsAccess access);
std::shared_ptr<speech::ModelSettingsStore> make_model_settings_store(SettingsAccess access);

}  // namespace brindlow::services
