#pragma once
// How the start-up and the managers reach the settings: four calls over the
// `AppSettings` record (the application backs them with the settings store).
// Each manager reads its slice of the record through an adapter of its own
// folder (audio/audio_settings_access.h, speech/model_settings_access.h,
// stores/history_settings_access.h), which changes the record only through
// `update`, so a manager's write replaces the fields it owns in the current
// record and nothing else, and a record that could not be verified is never
// overwritten by one.
//
// The access is registered as shared state by the setup step so that code
// holding only the application handle (the warm-up status, commands) reads
// the same settings the managers read.
//
// Thread-safety: every call of a `SettingsAccess` may come from any thread;
// the in-memory access locks its record.
#include <functional>
#include <memory>

#include "settings/app_settings.h"

namespace brindlow::settings {

class SettingsStore;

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

// The writes of a manager's adapter that nobody waits for (storing a change
// costs a rewrite of the settings file and keyring round trips for its
// digest): each runs on a thread of this object's own, started at the first
// one. Destruction runs every write still waiting, then ends the thread, so
// a change handed over survives a normal exit; a write under way is never
// cut short. Declare it after everything its writes use, so it goes first.
//
// Thread-safety: post and replace may come from any thread.
class LaterWrites {
 public:
  LaterWrites();
  ~LaterWrites();
  LaterWrites(const LaterWrites&) = delete;
  LaterWrites& operator=(const LaterWrites&) = delete;

  // After every write still waiting, in the order given.
  void post(std::function<void()> write);
  // In place of every write still waiting: only the latest is worth storing.
  void replace(std::function<void()> write);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brindlow::settings
