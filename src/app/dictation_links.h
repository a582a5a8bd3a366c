#pragma once
// Joins the dictation pipeline to the tray and the application context
// state: each side looks the other up by an interface of its own, and these
// adapters are what start-up registers under those interfaces.

#include "shell/shell.h"

namespace brindlow::app {

// Registers the tray icon's dictation states, the per-binding context store,
// the tray's dictation control (cancel, forwarded toggles) and the
// coordinator's part of the diagnostics snapshot. The states they reach are
// looked up on each call, so their registration order does not matter.
void register_dictation_links(const shell::AppHandle& app);

}  // namespace brindlow::app
