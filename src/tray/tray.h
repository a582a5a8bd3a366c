#pragma once
// The status-bar icon and its menu: the label table in two languages, the
// menu for each dictation state, the picture for a state and theme, the
// icon's visibility, and the copy of the latest transcript.
//
// Start-up builds the icon through the shell, registers it as
// `TrayIconHandle` and registers `TrayFacilities`; before that every
// operation here only logs a warning. Failures are logged (target
// "brindlow_app_lib::tray") and never returned: the previous menu or picture
// stays.
//
// Threads: every operation may be called from any thread; the icon's own
// calls are handed to the shell's main thread. No lock of this module is
// held across a call elsewhere.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "insertion/insertion_dispatch.h"
#include "observability/runtime_observability.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::tray {

enum class TrayIconState : std::uint8_t { Idle = 0, Recording = 1, Transcribing = 2 };
using shell::AppTheme;

struct TrayStrings {
  std::string cancel;
  std::string check_updates;
  std::string copy_last_transcript;
  std::string quit;
  std::string settings;
  std::string unload_model;
};

// "en" and "fr"; read-only.
extern const std::map<std::string, TrayStrings> TRANSLATIONS;

// The code cut at its first "_" or "-" when the table holds it, else "en";
// exact and case-sensitive ("fr-CA" -> "fr", "FR" -> "en").
std::string tray_language(std::string_view code);

struct TrayMenuInputs {
  TrayIconState state = TrayIconState::Idle;
  std::string language;  // an interface language code, as stored
  bool model_loaded = false;
  bool update_checks_enabled = false;
  std::string version;  // "0.7.36"
};

// Idle: version, -, copy, unload, -, settings, updates, -, quit.
// Busy: version, -, cancel, -, copy, -, settings, updates, -, quit.
shell::TrayMenu build_tray_menu(const TrayMenuInputs& inputs);

// "resources/tray_<state>[_dark].png": the dark pictures are for a Light
// appearance, whose bar is light.
std::string tray_icon_name(TrayIconState state, AppTheme theme);
// A "resources/..." name inside `resource_dir` (which is that folder).
// Errors: no folder is known, the name leaves it, or no such file.
Result<std::filesystem::path> resolve_tray_resource(const std::filesystem::path& resource_dir,
                                                    std::string_view name);

// What the menu and the pictures read; registered at start-up.
struct TrayFacilities {
  std::filesystem::path resource_dir;
  std::function<settings::AppSettings()> read_settings;
  // Whether a speech model is loaded now (the unload entry's state).
  std::function<bool()> model_loaded;
  std::string version;
};

// The built status-bar icon, registered once it exists.
struct TrayIconHandle {
  std::shared_ptr<shell::TrayIcon> icon;
};

// The "main" window's appearance; Dark when it is missing or unreadable.
AppTheme get_current_theme(const shell::AppHandle& app);
// Builds the menu for `state` in `language` (nullopt: the `app_language`
// setting) and installs it, reapplying template mode.
void update_tray_menu(const shell::AppHandle& app, TrayIconState state,
                      std::optional<std::string> language = std::nullopt);
// The picture for `state` in the current theme, then the menu for it.
void change_tray_icon(const shell::AppHandle& app, TrayIconState state);
void set_tray_visibility(const shell::AppHandle& app, bool visible);
// The words the icon shows on hover beside the name (empty: the name
// alone). They are kept, so an icon built later shows them too
// (apply_tray_tooltip). Any thread.
void set_tray_tooltip(const shell::AppHandle& app, std::string text);
void apply_tray_tooltip(const shell::AppHandle& app);

// The newest history entry's text (its post-processed text when that is
// not NULL) goes to the clipboard as plain text. Blocks for one query and
// one clipboard write.
void copy_last_transcript(const shell::AppHandle& app);

// After every paste attempt: the overlay hides and the icon returns to idle.
class TrayInsertionFeedback : public insertion::InsertionFeedback {
 public:
  explicit TrayInsertionFeedback(shell::AppHandle app) : app_(std::move(app)) {}
  void hide_recording_overlay() override;
  void set_tray_idle() override;

 private:
  shell::AppHandle app_;
};

// What the menu and a second launch ask of the running dictation; the
// transcription coordinator registers one. Without it the requests are only
// logged.
class DictationControl {
 public:
  virtual ~DictationControl() = default;
  // Safe with no dictation running. Never called on the coordinator thread;
  // may return before the cancel is done.
  virtual void cancel_current_operation(const shell::AppHandle& app) = 0;
  // A press (not push-to-talk) of `binding_id` from `shortcut_text` ("CLI").
  virtual void send_input(const std::string& binding_id, const std::string& shortcut_text, bool is_pressed,
                          bool push_to_talk) = 0;
};

}  // namespace brindlow::tray
