#pragma once
// The keystroke-synthesis state: one synthesis handle behind one mutex,
// created lazily at most once per process and registered as shared state
// (`InputSimulatorState`), never replaced. Users hold the mutex for a whole
// key combination or sequence, so the keys of two pastes (or of a paste and
// command mode's copy shortcut) never interleave.
//
// The paste combinations use the desktop's shortcut modifier, Control, with
// V sent by its position (os::KeyPosition), so they hold under any layout.
//
// Log target: "brindlow_app_lib::platform::input".

#include <memory>
#include <mutex>
#include <string>

#include "common/clock.h"
#include "common/result.h"
#include "os/key_synth.h"
#include "settings/ui.h"
#include "shell/shell.h"

namespace brindlow::insertion::input {

class InputSimulatorState {
 public:
  explicit InputSimulatorState(std::unique_ptr<os::KeySynth> synth) : synth_(std::move(synth)) {}

  // The handle, locked for as long as the returned guard lives.
  struct Locked {
    std::unique_lock<std::mutex> lock;
    os::KeySynth& synth;
  };
  Locked lock() { return Locked{std::unique_lock(mutex_), *synth_}; }

 private:
  std::mutex mutex_;
  std::unique_ptr<os::KeySynth> synth_;
};

// The modifier of the paste combinations on this desktop.
inline constexpr os::NamedKey PASTE_MODIFIER = os::NamedKey::Control;

// Sends modifier+V. Errors: "Failed to press modifier key: ",
// "Failed to click V key: ", "Failed to release modifier key: ", each
// followed by the facility's text. The modifier is released even after a
// failed click; the click's failure is the one answered. `keys_in`, when
// given, is told when the paste key went in, before the modifier's hold
// (the same for the two below).
Result<void> send_paste_ctrl_v(os::KeySynth& synth, Clock& clock, Clock::SteadyTime* keys_in = nullptr);
// Sends modifier+Shift+V; as above plus "Failed to press Shift key: " and
// "Failed to release Shift key: ". Every key pressed is released.
Result<void> send_paste_ctrl_shift_v(os::KeySynth& synth, Clock& clock, Clock::SteadyTime* keys_in = nullptr);
// Sends Shift+Insert, the paste key of X terminals. Errors: "Failed to
// press Shift key: ", "Failed to click Insert key: ", "Failed to release
// Shift key: ". Shift is released even after a failed click.
Result<void> send_paste_shift_insert(os::KeySynth& synth, Clock& clock, Clock::SteadyTime* keys_in = nullptr);
// The submit key after an insertion: Return, Control+Return or Meta+Return.
Result<void> send_submit_key(os::KeySynth& synth, settings::AutoSubmitKey key);

}  // namespace brindlow::insertion::input

namespace brindlow::insertion::commands {

// Creates and registers the state unless it is registered already; safe to
// call from any thread. Errors: "Text insertion is not set up ...",
// "Failed to initialize input system: " + the facility's reason.
Result<void> initialize_input_simulator(const shell::AppHandle& app);

}  // namespace brindlow::insertion::commands
