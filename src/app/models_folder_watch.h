#pragma once
// The models folder watched while the program runs: a model a person puts
// in place by hand (or removes) is seen without a restart. When the set of
// complete models changes, the model list is read again from the disk and
// "models-changed" goes to every page.
//
// Log target "brindlow_app_lib::models_watch". Main thread.

#include "shell/shell.h"

namespace brindlow::app {

inline constexpr const char* MODELS_CHANGED_EVENT = "models-changed";

// Does nothing without a model manager; a folder that cannot be watched is
// logged and left unwatched.
void start_models_folder_watch(const shell::AppHandle& app);

// What the watch does once the folder is quiet: true when a model became
// complete or went away (and the event was sent). Skipped while a download
// runs, whose own end refreshes the list.
bool refresh_models_after_folder_change(const shell::AppHandle& app);

}  // namespace brindlow::app
