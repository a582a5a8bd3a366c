/*
 * Adapters that each hold an AppHandle and forward calls between the dictation pipeline, the tray,
 * the context state and the diagnostics. The context store, the input forwarding and the
 * diagnostics view fetch their target with try_state at the moment of the call. When it is not
 * registered, a write or an input is dropped silently and a query answers an empty value.
 */
#include "app/dictation_links.h"

#include <memory>
#include <string>

#include "dictation/dictation_cancel.h"
#include "dictation/dictation_seams.h"
#include "dictation/transcription_coordinator.h"
#include "context/app_context.h"
#include "diagnostics/diagnostics_snapshot.h"
#include "tray/tray.h"

namespace brindlow::app {
namespace {

class TrayDictationIcon final : public dictation::DictationTray {
 public:
  explicit TrayDictationIcon(shell::AppHandle app) : app_(std::move(app)) {}
  void set_idle() override { tray::change_tray_icon(app_, tray::TrayIconState::Idle); }
  void set_recording() override { tray::change_tray_icon(app_, tray::TrayIconState::Recording); }
  void set_transcribing() override { tray::change_tray_icon(app_, tray::TrayIconState::Transcribing); }

 private:
  shell::AppHandle app_;
};

class AppContextStore final : public dictation::ActiveContextStore {
 public:
  explicit AppContextStore(shell::AppHandle app) : app_(std::move(app)) {}

  void set_active_context(const std::string& binding_id, const context::AppTranscriptionContext& context) override {
    with_state([&](context::ActiveAppContextSnapshot& s) { s.set_active_context(binding_id, context); });
  }
  // The context is copied out inside the callback, so the caller never holds a reference into the
  // shared state. A missing state also gives nullopt.
  std::optional<context::AppTranscriptionContext> active_context(const std::string& binding_id) override {
    std::optional<context::AppTranscriptionContext> found;
    with_state([&](context::ActiveAppContextSnapshot& s) { found = s.active_context_for_binding(binding_id); });
    return found;
  }
  void clear_active_context(const std::string& binding_id) override {
    with_state([&](context::ActiveAppContextSnapshot& s) { s.clear_active_context(binding_id); });
  }
  void set_last_transcription_context(const context::AppTranscriptionContext& context) override {
    with_state([&](context::ActiveAppContextSnapshot& s) { s.set_last_transcription_context(context); });
  }

 private:
  template <class F>
  void with_state(F&& use) {
    // The pointer stays in scope for the whole callback, which keeps the state alive while it is
    // used.
    if (auto state = app_.try_state<context::ActiveAppContextState>()) state->with(use);
  }
  shell::AppHandle app_;
};

class CoordinatorControl final : public tray::DictationControl {
 public:
  explicit CoordinatorControl(shell::AppHandle app) : app_(std::move(app)) {}
  // The tray and a second launch's --cancel ask on the main thread.
  void cancel_current_operation(const shell::AppHandle& app) override {
    dictation::cancel_current_operation_in_background(app);
  }
  void send_input(const std::string& binding_id, const std::string& shortcut_text, bool is_pressed,
                  bool push_to_talk) override {
    // Without a registered coordinator the press or release is discarded; nothing is queued for
    // later.
    if (auto coordinator = app_.try_state<dictation::TranscriptionCoordinator>()) {
      coordinator->send_input(binding_id, shortcut_text, is_pressed, push_to_talk);
    }
  }

 private:
  shell::AppHandle app_;
};

// The snapshot's view of the coordinator: one copy of its state, taken
// under its lock, so the operation, stage and partial flag agree.
class CoordinatorDiagnostics final : public diagnostics::CoordinatorDiagnosticsSource {
 public:
  explicit CoordinatorDiagnostics(shell::AppHandle app) : app_(std::move(app)) {}
  diagnostics::CoordinatorDiagnostics coordinator_diagnostics() const override {
    diagnostics::CoordinatorDiagnostics out;
    auto coordinator = app_.try_state<dictation::TranscriptionCoordinator>();
    // The default-constructed answer stands for "no coordinator".
    if (!coordinator) return out;
    const dictation::CoordinatorState state = coordinator->current_stage();
    out.operation_id = state.active_operation_id;
    // The stage is reported only along with an operation id, so an idle coordinator shows no
    // active stage. The partial flag and the cancelled stage are copied either way.
    if (state.active_operation_id) out.active_stage = state.stage;
    out.partial_result = state.partial_result;
    out.cancelled_at_stage = state.cancelled_at_stage;
    return out;
  }

 private:
  shell::AppHandle app_;
};

}  // namespace

void register_dictation_links(const shell::AppHandle& app) {
  // Each type argument names the interface, because the other side looks the object up by that
  // type; left to deduction, it would be registered under the adapter's own type, which is private
  // to this namespace.
  app.manage<dictation::DictationTray>(std::make_shared<TrayDictationIcon>(app));
  app.manage<dictation::ActiveContextStore>(std::make_shared<AppContextStore>(app));
  app.manage<tray::DictationControl>(std::make_shared<CoordinatorControl>(app));
  app.manage<diagnostics::CoordinatorDiagnosticsSource>(std::make_shared<CoordinatorDiagnostics>(app));
}

}  // namespace brindlow::app
