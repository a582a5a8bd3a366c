/*
 * Sends the key combinations that paste or submit text, and sets up the shared synthesis handle
 * they go through. The send functions work on a KeySynth passed by reference and take no lock
 * themselves, so a caller holds the guard from InputSimulatorState::lock() for the whole
 * combination. Each one feeds its key events through a local Sequence, which keeps the first
 * failure as the answer. initialize_input_simulator has to succeed before there is a registered
 * state to lock.
 */
#include "insertion/input.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "common/log.h"
#include "insertion/facilities.h"

namespace brindlow::insertion::input {

namespace {

// The modifier is held a moment after V, so that applications that read
// the modifier state late still see the combination.
constexpr auto MODIFIER_HOLD = std::chrono::milliseconds(20);

using os::KeyDirection;
using os::NamedKey;

// Runs the steps of a key sequence. The first step's failure ends it at
// once; after that every step runs, so a held key is always released, and
// the first failure is answered.
class Sequence {
 public:
  // On false the caller must send nothing more: the opening key never went down, so there is
  // nothing to release.
  bool first(Result<void> result, const char* prefix) {
    if (result.is_err()) {
      failure_ = prefix + result.error();
      return false;
    }
    return true;
  }
  // The key event is sent while the argument is evaluated, before this body runs, so an earlier
  // failure never stops a later release. Only the message of a later failure is dropped.
  void then(Result<void> result, const char* prefix) {
    if (result.is_err() && !failure_) failure_ = prefix + result.error();
  }
  Result<void> result() const {
    if (failure_) return err(*failure_);
    return ok();
  }
 private:
  // Empty as long as no step has failed.
  std::optional<std::string> failure_;
};

}  // namespace

// If the click fails with "x" and the release then fails too, the answer is "Failed to click V
// key: x".
Result<void> send_paste_ctrl_v(os::KeySynth& synth, Clock& clock, Clock::SteadyTime* keys_in) {
  Sequence s;
  if (!s.first(synth.key(PASTE_MODIFIER, KeyDirection::Press), "Failed to press modifier key: ")) return s.result();
  s.then(synth.at_position(os::KeyPosition::V, KeyDirection::Click), "Failed to click V key: ");
  // Read before the sleep, so the 20 ms hold is not counted as part of the paste. It is also
  // written after a failed click, but left untouched when the modifier press fails.
  if (keys_in) *keys_in = clock.now();
  clock.sleep_for(MODIFIER_HOLD);
  s.then(synth.key(PASTE_MODIFIER, KeyDirection::Release), "Failed to release modifier key: ");
  return s.result();
}

Result<void> send_paste_shift_insert(os::KeySynth& synth, Clock& clock, Clock::SteadyTime* keys_in) {
  Sequence s;
  if (!s.first(synth.key(NamedKey::Shift, KeyDirection::Press), "Failed to press Shift key: ")) return s.result();
  s.then(synth.key(NamedKey::Insert, KeyDirection::Click), "Failed to click Insert key: ");
  if (keys_in) *keys_in = clock.now();
  clock.sleep_for(MODIFIER_HOLD);
  s.then(synth.key(NamedKey::Shift, KeyDirection::Release), "Failed to release Shift key: ");
  return s.result();
}

// The modifiers nest: Control down, Shift down, V, Shift up, Control up.
Result<void> send_paste_ctrl_shift_v(os::KeySynth& synth, Clock& clock, Clock::SteadyTime* keys_in) {
  Sequence s;
  if (!s.first(synth.key(PASTE_MODIFIER, KeyDirection::Press), "Failed to press modifier key: ")) return s.result();
  // Control is already down here, so leaving early has to release it first. The result of that
  // release is discarded, and the Shift failure is answered.
  if (auto shift = synth.key(NamedKey::Shift, KeyDirection::Press); shift.is_err()) {
    (void)synth.key(PASTE_MODIFIER, KeyDirection::Release);
    return err("Failed to press Shift key: " + shift.error());
  }
  s.then(synth.at_position(os::KeyPosition::V, KeyDirection::Click), "Failed to click V key: ");
  if (keys_in) *keys_in = clock.now();
  clock.sleep_for(MODIFIER_HOLD);
  s.then(synth.key(NamedKey::Shift, KeyDirection::Release), "Failed to release Shift key: ");
  s.then(synth.key(PASTE_MODIFIER, KeyDirection::Release), "Failed to release modifier key: ");
  return s.result();
}

Result<void> send_submit_key(os::KeySynth& synth, settings::AutoSubmitKey key) {
  Sequence s;
  // Holds one modifier around Return. It returns nothing because failures collect in the captured
  // sequence, which the end of the function reads.
  auto with_modifier = [&](NamedKey modifier, const char* press_text, const char* release_text) {
    if (!s.first(synth.key(modifier, KeyDirection::Press), press_text)) return;
    s.then(synth.key(NamedKey::Return, KeyDirection::Press), "Failed to press Return key: ");
    s.then(synth.key(NamedKey::Return, KeyDirection::Release), "Failed to release Return key: ");
    s.then(synth.key(modifier, KeyDirection::Release), release_text);
  };
  // A value outside these cases would send no key and answer ok.
  switch (key) {
    case settings::AutoSubmitKey::Enter:
      if (s.first(synth.key(NamedKey::Return, KeyDirection::Press), "Failed to press Return key: ")) {
        s.then(synth.key(NamedKey::Return, KeyDirection::Release), "Failed to release Return key: ");
      }
      break;
    case settings::AutoSubmitKey::CtrlEnter:
      with_modifier(NamedKey::Control, "Failed to press Control key: ", "Failed to release Control key: ");
      break;
    case settings::AutoSubmitKey::CmdEnter:
      with_modifier(NamedKey::Meta, "Failed to press Meta/Cmd key: ", "Failed to release Meta/Cmd key: ");
      break;
  }
  return s.result();
}

}  // namespace brindlow::insertion::input

namespace brindlow::insertion::commands {

namespace {

const logging::Logger LOG("brindlow_app_lib::platform::input");

// The error_code overload reports a failed read without throwing, so the log line gets a text
// either way.
std::string executable_path_text() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "unavailable (" + ec.message() + ")";
  return path.string();
}

}  // namespace

Result<void> initialize_input_simulator(const shell::AppHandle& app) {
  auto found = insertion_facilities(app);
  if (found.is_err()) return err(found.error());
  InsertionFacilities& facilities = *found.value();
  // fetch_add answers the old value, so the first call logs attempt 1. Calls that find the state
  // already registered are counted too.
  const std::uint64_t attempt = facilities.input_init_attempts.fetch_add(1) + 1;
  // Read without the mutex and used only for the log line; the deciding check is repeated under
  // the lock.
  const bool registered = app.try_state<input::InputSimulatorState>() != nullptr;
  LOG.info("[input] initialize_input_simulator attempt={} pid={} exe={} already_registered={}", attempt, ::getpid(),
           executable_path_text(), registered ? "true" : "false");

  // Held from the check to the registration, so of two threads arriving together the second waits
  // and then finds the first one's state.
  std::lock_guard lock(facilities.input_init_mutex);
  if (app.try_state<input::InputSimulatorState>()) {
    LOG.debug("[input] XTest input simulator already exists (attempt={})", attempt);
    return ok();
  }
  // An empty factory is turned into an error result, so it takes the same path as a factory that
  // fails.
  auto created = facilities.key_synth_factory ? facilities.key_synth_factory()
                                              : Result<std::unique_ptr<os::KeySynth>>(err("no key synthesis facility"));
  // Nothing has been registered at this point, so a later call tries the creation again.
  if (created.is_err()) {
    std::string m = "could not create the XTest key synthesis handle: " + created.error();
    LOG.warn("[input] input simulator creation failed attempt={} pid={}: {}", attempt, ::getpid(), m);
    return err("Failed to initialize input system: " + m);
  }
  app.manage(std::make_shared<input::InputSimulatorState>(std::move(created).value()));
  LOG.info("[input] XTest input simulator created attempt={} pid={}", attempt, ::getpid());
  return ok();
}

}  // namespace brindlow::insertion::commands
