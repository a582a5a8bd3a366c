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
// AppRecordingShortcuts releases all of them by one such task: a dictation's
// stop hands the release off and goes on to its text, since each grab is
// given back through the keyboard thread one by one. Its next registration
// waits for every release handed off before it (bounded), so a release
// never takes away the grabs of the next dictation, nor does a grab meet
// the one it replaces still held.
//
// Thread-safety: any thread; failures of the backends are ignored, except
// the logged action registrations.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "settings/post_processing.h"
#include "settings/shortcuts.h"
#include "shell/shell.h"
#include "shortcuts/recording_seam.h"

namespace brindlow::shortcuts {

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
  // How long a registration waits for the releases handed off before it.
  static constexpr std::chrono::milliseconds RELEASE_WAIT{2000};

  explicit AppRecordingShortcuts(shell::AppHandle app);
  void reset_cancel_confirmation() override;
  void register_recording_shortcuts(const settings::AppSettings& settings) override;
  // Returns before the release has happened.
  void unregister_recording_shortcuts() override;
  // Waits up to `limit` until every release handed off has happened; true
  // when none is left.
  bool wait_for_releases(std::chrono::milliseconds limit);

 private:
  struct Releases {
    std::mutex mutex;
    std::condition_variable done;
    int pending = 0;  // guarded by mutex
  };
  // Weak: the object is registered in the shell it points to.
  std::weak_ptr<shell::Shell> shell_;
  // Shared with the release tasks, which may outlive this object.
  std::shared_ptr<Releases> releases_ = std::make_shared<Releases>();
  std::optional<shell::AppHandle> app() const;
};

}  // namespace brindlow::shortcuts
