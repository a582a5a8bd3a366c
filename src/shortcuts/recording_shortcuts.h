#pragma once
// The shortcuts that exist only while a dictation records: cancel, pause and
// one per post-processing action (ctrl+1 to ctrl+9 select the action with
// that key). The dictation start registers them after the microphone runs;
// its stop and the cancel unregister them. Outside a dictation their keys
// belong to the user's other applications.
//
// The unregistration releases what the backends hold under those ids, with
// the combinations they were taken with, from whichever backend holds them
// (the user may have changed a shortcut, or switched the backend, during
// the dictation). The cancel shortcut is unregistered by a task that runs
// after the caller has moved on, since the caller may be the native manager
// thread handling the cancel press itself.
//
// Thread-safety: any thread; failures of the backends are ignored, except
// the logged action registrations.

#include <vector>

#include "settings/post_processing.h"
#include "settings/shortcuts.h"
#include "shell/shell.h"
#include "shortcuts/recording_seam.h"

namespace brindlow::shortcut {

// Keys 1 to 9 only, the first action with a key wins: "action_<k>" named
// after the action, described "Action <k>", shortcut "ctrl+<k>".
std::vector<settings::ShortcutBinding> action_shortcut_bindings(const std::vector<settings::PostProcessAction>& actions);

void register_cancel_shortcut(const shell::AppHandle& app);
void register_pause_shortcut(const shell::AppHandle& app);
void register_action_shortcuts(const shell::AppHandle& app);
// Returns before the unregistration has happened.
void unregister_cancel_shortcut(const shell::AppHandle& app);
void unregister_pause_shortcut(const shell::AppHandle& app);
void unregister_action_shortcuts(const shell::AppHandle& app);

// The dictation pipeline's view of the operations above.
class AppRecordingShortcuts final : public RecordingShortcuts {
 public:
  explicit AppRecordingShortcuts(shell::AppHandle app);
  void reset_cancel_confirmation() override;
  void register_recording_shortcuts(const settings::AppSettings& settings) override;
  void unregister_recording_shortcuts() override;

 private:
  // Weak: the object is registered in the shell it points to.
  std::weak_ptr<shell::Shell> shell_;
  std::optional<shell::AppHandle> app() const;
};

}  // namespace brindlow::shortcut
