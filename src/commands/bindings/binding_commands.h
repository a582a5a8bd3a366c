#pragma once
// The settings page's commands on one binding. change_binding replaces a
// binding's combination, moves its registration in the serving backend and
// saves it; reset_binding puts a binding back to its default combination;
// suspend_binding and resume_binding take a binding's combination out of the
// serving backend while the user records new keys, and put it back.
//
// "pause" and "cancel" are only stored: they are registered while a
// dictation records, never from here.
//
// Settings are changed through update_settings, which touches only the
// binding concerned, so a change another thread made meanwhile is kept.
//
// Log target "brindlow_app_lib::shortcut". Threads: any thread but the
// native manager thread, whose reply a native (un)registration waits for up
// to REPLY_WAIT; both backends' registrations are safe from any other
// thread. The dispatcher runs all four on its ordered lane, one at a time in
// call order, and answers once the change is stored.

#include <optional>
#include <string>

#include "common/json/record.h"
#include "common/result.h"
#include "settings/shortcuts.h"
#include "shell/shell.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::commands::bindings {

// JSON {"success", "binding", "error"}: the saved binding on success; on a
// refusal the failure message, with `binding` the old binding when its keys
// are registered again (what the page should show), null when nothing is.
struct BindingResponse {
  bool success = false;
  std::optional<brindlow::settings::ShortcutBinding> binding;
  std::optional<std::string> error;

  static const json::Record<BindingResponse>& json_record();
  bool operator==(const BindingResponse&) const = default;
};

// Errors (the call fails): "Binding cannot be empty" for a blank `binding`,
// and the serving backend's validation text for a combination it cannot
// serve. An unknown id and a registration failure answer `success` false
// instead. After a validation or registration failure the old combination
// is registered again, so a refused change never leaves the binding without
// keys. `binding` is stored as given, blanks included.
Result<BindingResponse> change_binding(const shell::AppHandle& app, const std::string& id,
                                       const std::string& binding);

// A binding with a default combination: what change_binding answers for
// it, except that when "transcribe"'s default cannot be registered, the
// start-up's fallback list is tried as the start-up tries it (candidates
// another binding holds are passed over) and the first that registers is
// stored and answered. Otherwise its combination is unregistered and cleared; an id known
// nowhere changes nothing and answers `binding` null. Never fails on that
// path.
Result<BindingResponse> reset_binding(const shell::AppHandle& app, const std::string& id);

// An unknown or unbound id succeeds and does nothing; a backend failure is
// the error. Neither changes the settings.
Result<void> suspend_binding(const shell::AppHandle& app, const std::string& id);
Result<void> resume_binding(const shell::AppHandle& app, const std::string& id);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& binding_response_type();

}  // namespace brindlow::commands::bindings
