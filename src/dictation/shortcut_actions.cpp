/*
 * Turns a binding id into work: a fixed table maps ids to shared action objects, and start or stop
 * on the table forwards to the object found. Dictation starts go to start_transcription_action and
 * stops to the DictationStop registered with the app, while the two toggles queue a task that
 * changes a setting, stores it and then emits events. Services are looked up from the app handle
 * when an action runs, so a missing one leads to a warning, a fallback or no effect.
 * shortcut_action_routing wraps the same table in two callbacks for the coordinator.
 */
#include "dictation/shortcut_actions.h"

#include "dictation/dictation_cancel.h"
#include "dictation/dictation_seams.h"
#include "dictation/dictation_start.h"
#include "dictation/transcription_coordinator.h"
#include "common/log.h"
#include "common/runtime.h"
#include "audio/recording.h"
#include "observability/runtime_observability.h"
#include "settings/defaults.h"

namespace brindlow::dictation {

namespace {

const logging::Logger LOG("brindlow_app_lib::actions");

// Base for actions that are complete on the press. The release is swallowed here, and final keeps
// a derived action from giving it a meaning.
class NoStop : public ShortcutAction {
 public:
  void stop(const shell::AppHandle&, const std::string&, const std::string&) const final {}
};

class TranscribeAction final : public ShortcutAction {
 public:
  explicit TranscribeAction(bool post_process) : post_process_(post_process) {}
  void start(const shell::AppHandle& app, const std::string& binding_id, const std::string&) const override {
    start_transcription_action(app, binding_id);
  }
  void stop(const shell::AppHandle& app, const std::string& binding_id, const std::string&) const override {
    auto stopper = app.try_state<DictationStop>();
    if (!stopper) {
      LOG.warn("No dictation stop registered; '{}' keeps recording", binding_id);
      return;
    }
    stopper->stop_transcription_action(app, binding_id, post_process_);
  }

 private:
  // Read only at the stop: both variants start alike, and the flag reaches the pipeline through
  // stop_transcription_action.
  bool post_process_;
};

class CancelAction final : public NoStop {
 public:
  void start(const shell::AppHandle& app, const std::string&, const std::string&) const override {
    // The caller is the coordinator or the shortcut handler.
    cancel_current_operation_in_background(app);
  }
};

class TestAction final : public ShortcutAction {
 public:
  void start(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut) const override {
    LOG.info("Shortcut ID '{}': Started - {} (App: {})", binding_id, shortcut, package_name(app));
  }
  void stop(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut) const override {
    LOG.info("Shortcut ID '{}': Stopped - {} (App: {})", binding_id, shortcut, package_name(app));
  }

 private:
  static std::string package_name(const shell::AppHandle& app) {
    // The fixed name lets the test shortcut log its line even when no facilities are registered.
    auto facilities = app.try_state<DictationFacilities>();
    return facilities ? facilities->package_name : std::string("brindlow");
  }
};

// In the order the presses came, after the settings changes asked for
// before them: a later press never overtakes an earlier one, and none of
// them waits on the thread that delivers key presses (the main thread's
// shortcut registrations wait on that thread).
void in_settings_order(const shell::AppHandle& app, std::function<void()> change) {
  // With no runtime registered the change runs at once on the calling thread, so a caller can't
  // count on returning before it is done.
  if (auto runtime = app.try_state<AsyncRuntime>()) return runtime->spawn_ordered(std::move(change));
  run_catching_panic(change);
}

// Prefers the facility's own update_settings; without it, a copy is read, changed and written back
// whole. That fallback takes no lock here, so its read and write stay together only as far as
// callers run one after another, as tasks in the ordered lane do.
void change_settings(const DictationFacilities& facilities, const std::function<void(settings::AppSettings&)>& change) {
  if (facilities.update_settings) return facilities.update_settings(change);
  settings::AppSettings current = facilities.read_settings();
  change(current);
  facilities.write_settings(current);
}

class ToggleLanguageAction final : public NoStop {
 public:
  void start(const shell::AppHandle& app, const std::string&, const std::string&) const override {
    // Spares the queue a task with nothing to change. The task looks the facilities up again,
    // because it may run later, when the answer can differ.
    if (!app.try_state<DictationFacilities>()) return;
    in_settings_order(app, [app] {
      auto facilities = app.try_state<DictationFacilities>();
      if (!facilities) return;
      std::string language;
      // The new language comes from the setting as it stands inside the change, not at the time of
      // the press, so two quick presses flip twice: "en" to "fr" and back to "en".
      change_settings(*facilities, [&language](settings::AppSettings& current) {
        language = toggled_language(current.selected_language);
        current.selected_language = language;
      });
      observability::emit_quietly(app, "language-toggled", shell::Json(language));
      observability::emit_settings_changed(app, "selected_language", language);
      LOG.info("Language toggled to '{}'", language);
    });
  }
};

class WhisperModeAction final : public NoStop {
 public:
  void start(const shell::AppHandle& app, const std::string&, const std::string&) const override {
    if (!app.try_state<audio::AudioRecordingManager>() || !app.try_state<DictationFacilities>()) return;
    // The recorder's flag and the stored setting change in the same task, so
    // that quick presses leave them agreeing; the stream's reopen is a
    // device round trip, off the caller's thread too.
    in_settings_order(app, [app] {
      auto recorder = app.try_state<audio::AudioRecordingManager>();
      auto facilities = app.try_state<DictationFacilities>();
      if (!recorder || !facilities) return;
      // The recorder flips its flag, and reopens an idle always-on stream so
      // that the new gain takes effect.
      auto toggled = recorder->toggle_whisper_mode();
      // Returning here leaves the stored setting untouched when the recorder could not switch, and
      // no changed event goes out.
      if (toggled.is_err()) {
        LOG.error("Failed to set whisper mode: {}", toggled.error());
        observability::emit_quietly(app, "whisper-mode-error", shell::Json(toggled.error()));
        return;
      }
      const bool enabled = *toggled;
      // Stores the value the recorder reports instead of flipping the stored one, so a setting
      // that differed from the recorder's flag is brought back in line.
      change_settings(*facilities, [enabled](settings::AppSettings& current) { current.whisper_mode = enabled; });
      observability::emit_quietly(app, "whisper-mode-changed", shell::Json(enabled));
      observability::emit_settings_changed(app, "whisper_mode", enabled);
      LOG.info("Whisper mode toggled to {}", enabled);
    });
  }
};

class CommandModeAction final : public NoStop {
 public:
  void start(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut) const override {
    if (auto runner = app.try_state<CommandModeRunner>()) {
      runner->start(app, binding_id, shortcut);
    } else {
      LOG.warn("Command mode is not available in this build");
    }
  }
};

}  // namespace

std::string toggled_language(std::string_view selected_language) {
  // Normalising first lets any spelling that normalises to "en" count as English. A language
  // outside the pair goes to "en" on the first press and alternates from then on.
  return settings::normalize_selected_language(selected_language) == "en" ? "fr" : "en";
}

ActionMap::ActionMap() {
  // One object serves "transcribe", "meeting_key" and "note_key". Sharing works because the action
  // keeps nothing from call to call; the id passed to start and stop tells the three apart.
  auto plain = std::make_shared<TranscribeAction>(false);
  actions_.emplace("transcribe", plain);
  actions_.emplace("transcribe_with_post_process", std::make_shared<TranscribeAction>(true));
  actions_.emplace("cancel", std::make_shared<CancelAction>());
  actions_.emplace("test", std::make_shared<TestAction>());
  actions_.emplace("command_mode", std::make_shared<CommandModeAction>());
  actions_.emplace("whisper_mode", std::make_shared<WhisperModeAction>());
  actions_.emplace("toggle_language", std::make_shared<ToggleLanguageAction>());
  actions_.emplace("meeting_key", plain);
  actions_.emplace("note_key", plain);
}

// The map's std::less<> comparator lets a string_view be looked up without building a string. An
// unknown id gives null, which the caller has to check.
std::shared_ptr<const ShortcutAction> ActionMap::find(std::string_view binding_id) const {
  auto found = actions_.find(binding_id);
  return found == actions_.end() ? nullptr : found->second;
}

void ActionMap::start(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut) const {
  if (auto action = find(binding_id)) {
    action->start(app, binding_id, shortcut);
  } else {
    LOG.warn("No action in ACTION_MAP for '{}'", binding_id);
  }
}

void ActionMap::stop(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut) const {
  if (auto action = find(binding_id)) {
    action->stop(app, binding_id, shortcut);
  } else {
    LOG.warn("No action in ACTION_MAP for '{}'", binding_id);
  }
}

const ActionMap& action_map() {
  // A local static is initialised once even when several threads make the first call together.
  static const ActionMap ACTION_MAP;
  return ACTION_MAP;
}

// The callbacks capture nothing and reach the table when they are called, so making the routing
// does not build the map.
CoordinatorRouting shortcut_action_routing() {
  CoordinatorRouting routing;
  routing.start = [](const shell::AppHandle& app, const std::string& binding, const std::string& shortcut) {
    action_map().start(app, binding, shortcut);
  };
  routing.stop = [](const shell::AppHandle& app, const std::string& binding, const std::string& shortcut) {
    action_map().stop(app, binding, shortcut);
  };
  return routing;
}

}  // namespace brindlow::dictation
