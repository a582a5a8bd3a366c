#pragma once
// Switching the keyboard implementation while the application runs: every
// binding leaves the old backend, the choice is saved, the native backend is
// started when it has not run yet in this process, and each default binding
// is checked against the new backend (reset to its default combination when
// rejected) and registered with it. When the native backend cannot start,
// the choice goes back to the shell plug-in, which then holds the bindings.
// What the old backend holds of a running dictation (cancel, pause, the
// action keys) moves to the new one under the combinations it was taken
// with, so the dictation's stop releases it there; outside a dictation
// nothing of those is held. Launch-hidden bindings are checked but never
// registered.
//
// A switch away from the native backend also ends key recording mode, whose
// stop command would refuse to run once the native backend is not chosen.
//
// Log target "brindlow_app_lib::shortcut". Threads: any thread but the
// native manager thread, whose replies the native (un)registrations wait
// for; the dispatcher runs the switch on its ordered lane, in call order
// with the binding commands and the setters. The switch holds the shortcut
// set-up lock (startup.h) for its whole run, so it never interleaves with
// initialize_shortcuts. get_keyboard_implementation reads the committed
// record and answers on the main thread.

#include <string>
#include <vector>

#include "common/json/record.h"
#include "common/result.h"
#include "shell/shell.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::shortcuts {

// JSON {"success", "reset_bindings"}: success is true in every answer; the
// ids the new backend rejected, in the order they were checked.
struct ImplementationChangeResult {
  bool success = true;
  std::vector<std::string> reset_bindings;

  static const json::Record<ImplementationChangeResult>& json_record();
  bool operator==(const ImplementationChangeResult&) const = default;
};

// "native_keyboard" or "shell".
std::string get_keyboard_implementation(const shell::AppHandle& app);

// `implementation` "native_keyboard" or "shell"; any other text means the
// shell plug-in (with a warning) and is passed on unchanged as the "value"
// of the "settings-changed" event. Error: the native backend could not start
// ("Failed to initialize native keyboard backend: " + its text + a sentence
// saying the plug-in serves again).
Result<ImplementationChangeResult> change_keyboard_implementation_setting(const shell::AppHandle& app,
                                                                          const std::string& implementation);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& implementation_change_result_type();

}  // namespace brindlow::shortcuts
