/*
 * Keeps the tray icon's picture, menu, tooltip and visibility in step with the application's
 * state. Pure helpers choose the language, the entries and the picture name; the update functions
 * then post the icon calls to the main thread. The icon, the facilities and the tooltip text are
 * found through the app handle's registered state, so the icon has to be registered before an
 * update can show. Failures are logged and not returned to the caller. Copying the last transcript
 * goes straight from the history to the clipboard without touching the icon.
 */
#include "tray/tray.h"

#include <mutex>

#include "common/log.h"
#include "stores/history.h"
#include "insertion/facilities.h"
#include "windows/overlay.h"

namespace brindlow::tray {

namespace {

const logging::Logger LOG("brindlow_app_lib::tray");

using shell::TrayMenu;
using shell::TrayMenuEntry;

TrayMenuEntry item(const char* id, std::string text, bool enabled = true,
                   std::optional<std::string> accelerator = std::nullopt) {
  return TrayMenuEntry{TrayMenuEntry::Kind::Item, id, std::move(text), enabled, std::move(accelerator)};
}

TrayMenuEntry separator() { return TrayMenuEntry{TrayMenuEntry::Kind::Separator, "", "", true, std::nullopt}; }

// Null covers both no registered handle and a handle without an icon, so callers test one pointer.
std::shared_ptr<shell::TrayIcon> registered_icon(const shell::AppHandle& app) {
  auto handle = app.try_state<TrayIconHandle>();
  return handle ? handle->icon : nullptr;
}

// The icon's calls belong to the main thread; a caller elsewhere does not
// wait for them.
void on_main_thread(const shell::AppHandle& app, std::function<void()> task) {
  // Only a failure to post is seen here; the task has to log its own errors, since its outcome
  // never comes back.
  if (auto posted = app.run_on_main_thread(std::move(task)); posted.is_err()) {
    LOG.error("Failed to schedule tray update on the main thread: {}", posted.error());
  }
}

std::string_view state_file_stem(TrayIconState state) {
  switch (state) {
    case TrayIconState::Recording: return "tray_recording";
    case TrayIconState::Transcribing: return "tray_transcribing";
    // Idle leaves the switch and shares the final return, which also serves a value outside the
    // enumeration.
    case TrayIconState::Idle: break;
  }
  return "tray_idle";
}

}  // namespace

// The strings are filled by position, so their order must match the fields of `TrayStrings`. The
// "en" entry must stay: it is the fallback language, and the menu builder's `at` throws for a
// missing key.
const std::map<std::string, TrayStrings> TRANSLATIONS = {
    {"en", {"Cancel", "Check for Updates...", "Copy Last Transcript", "Quit", "Settings...", "Unload Model"}},
    {"fr",
     {"Annuler", "Rechercher des mises à jour...", "Copier la dernière transcription", "Quitter", "Paramètres...",
      "Décharger le modèle"}},
};

// Only the part before the first "_" or "-" counts: "fr-CA" gives "fr", while "de_DE" gives "de",
// which has no strings, and so "en". Without a separator the whole code is looked up. The match is
// case-sensitive.
std::string tray_language(std::string_view code) {
  auto cut = code.find_first_of("_-");
  std::string base(code.substr(0, cut));
  return TRANSLATIONS.count(base) ? base : "en";
}

shell::TrayMenu build_tray_menu(const TrayMenuInputs& inputs) {
  const TrayStrings& strings = TRANSLATIONS.at(tray_language(inputs.language));
  TrayMenuEntry version = item("version", "Brindlow v" + inputs.version, false);
  TrayMenuEntry settings = item("settings", strings.settings, true, "Ctrl+,");
  TrayMenuEntry updates = item("check_updates", strings.check_updates, inputs.update_checks_enabled);
  TrayMenuEntry copy = item("copy_last_transcript", strings.copy_last_transcript);
  TrayMenuEntry quit = item("quit", strings.quit, true, "Ctrl+Q");
  TrayMenu menu;
  // Unloading the model is offered only while idle, and greyed out when none is loaded; in the
  // other states a cancel entry appears instead.
  if (inputs.state == TrayIconState::Idle) {
    TrayMenuEntry unload = item("unload_model", strings.unload_model, inputs.model_loaded);
    menu.entries = {version, separator(), copy, unload, separator(), settings, updates, separator(), quit};
  } else {
    TrayMenuEntry cancel = item("cancel", strings.cancel);
    menu.entries = {version, separator(), cancel,  separator(), copy,
                    separator(), settings, updates, separator(), quit};
  }
  return menu;
}

// The suffix names the picture's shade, not the theme: a light theme takes the dark picture.
// Recording under the light theme gives "resources/tray_recording_dark.png", under the dark theme
// "resources/tray_recording.png".
std::string tray_icon_name(TrayIconState state, AppTheme theme) {
  return "resources/" + std::string(state_file_stem(state)) + (theme == AppTheme::Light ? "_dark" : "") + ".png";
}

Result<std::filesystem::path> resolve_tray_resource(const std::filesystem::path& resource_dir,
                                                    std::string_view name) {
  if (resource_dir.empty()) return err("the resource folder is not known");
  std::string_view relative = name;
  // The prefix is dropped because `resource_dir` already stands for that folder:
  // "resources/tray_idle.png" is looked up as "tray_idle.png" inside it.
  if (relative.rfind("resources/", 0) == 0) relative.remove_prefix(std::string_view("resources/").size());
  std::filesystem::path path = std::filesystem::path(relative).lexically_normal();
  // Normalising first moves any ".." that climbs out to the front, so testing the first component
  // is enough: "a/../b.png" becomes "b.png" and passes, "a/../../b.png" becomes "../b.png" and is
  // refused. The emptiness test must come before `begin` is dereferenced.
  if (path.empty() || path.is_absolute() || *path.begin() == "..") {
    return err("the name leaves the resource folder");
  }
  std::filesystem::path full = resource_dir / path;
  std::error_code ec;
  // With the error code overload a file system failure does not throw; it reads as false and ends
  // in the same error as a missing file.
  if (!std::filesystem::is_regular_file(full, ec)) return err("No such file or directory: " + full.string());
  return full;
}

// Dark is the answer whenever the theme cannot be read, with no main window or with a failed
// query.
AppTheme get_current_theme(const shell::AppHandle& app) {
  auto window = app.get_window("main");
  if (!window) return AppTheme::Dark;
  auto theme = window->theme();
  return theme.is_ok() ? *theme : AppTheme::Dark;
}

// The inputs are read and the menu built on the calling thread; only the finished menu travels to
// the main thread. A given `language` wins over the one in the settings.
void update_tray_menu(const shell::AppHandle& app, TrayIconState state, std::optional<std::string> language) {
  auto facilities = app.try_state<TrayFacilities>();
  TrayMenuInputs inputs;
  inputs.state = state;
  if (facilities) {
    settings::AppSettings current = facilities->read_settings ? facilities->read_settings() : settings::AppSettings{};
    inputs.language = language ? *language : current.app_language;
    inputs.update_checks_enabled = current.update_checks_enabled;
    inputs.model_loaded = facilities->model_loaded && facilities->model_loaded();
    inputs.version = facilities->version;
  } else if (language) {
    inputs.language = *language;
  }
  TrayMenu menu = build_tray_menu(inputs);
  if (!registered_icon(app)) {
    LOG.warn("Tray menu update requested before tray initialization completed.");
    return;
  }
  // The task may run after this function has returned, so it owns copies of the handle and the
  // menu. It looks the icon up again because the registration may have changed in between.
  on_main_thread(app, [app, menu = std::move(menu)] {
    auto icon = registered_icon(app);
    if (!icon) return;
    if (auto set = icon->set_menu(menu); set.is_err()) {
      LOG.error("Failed to set tray menu: {}", set.error());
      return;
    }
    if (auto templated = icon->set_icon_as_template(true); templated.is_err()) {
      LOG.error("Failed to set tray icon template mode: {}", templated.error());
    }
  });
}

void change_tray_icon(const shell::AppHandle& app, TrayIconState state) {
  if (!registered_icon(app)) {
    LOG.warn("Tray icon change requested before tray initialization completed.");
    return;
  }
  // The theme is read on the main thread, where the window lives; the
  // picture and the menu follow in the same task, in that order.
  on_main_thread(app, [app, state] {
    auto icon = registered_icon(app);
    auto facilities = app.try_state<TrayFacilities>();
    if (!icon) return;
    const std::string name = tray_icon_name(state, get_current_theme(app));
    auto path = resolve_tray_resource(facilities ? facilities->resource_dir : std::filesystem::path(), name);
    // Without a picture file the task stops here, so the previous picture and the previous menu
    // both stay. A failure of `set_icon` below is only logged, and the menu is still updated.
    if (path.is_err()) {
      LOG.error("Failed to resolve tray icon path '{}': {}", name, path.error());
      return;
    }
    if (auto set = icon->set_icon(*path); set.is_err()) LOG.error("Failed to update tray icon: {}", set.error());
    update_tray_menu(app, state);
  });
}

namespace {

// The wanted tooltip, kept in the app's state so that it outlasts the call that set it. Setters
// write it and the main-thread task reads it, both under the mutex.
struct TrayTooltip {
  std::mutex mutex;
  std::string text;
};

std::shared_ptr<TrayTooltip> tray_tooltip(const shell::AppHandle& app) {
  if (auto kept = app.try_state<TrayTooltip>()) return kept;
  auto made = std::make_shared<TrayTooltip>();
  app.manage<TrayTooltip>(made);
  // Reads the state back instead of returning `made`, so the caller works on the registered object
  // that the main-thread task will find.
  return app.try_state<TrayTooltip>();
}

}  // namespace

// The text is stored even when there is no icon yet; a later `apply_tray_tooltip` can then show
// it. The lock ends before that call, because a task run at once on this thread would lock the
// same mutex again.
void set_tray_tooltip(const shell::AppHandle& app, std::string text) {
  auto kept = tray_tooltip(app);
  {
    std::lock_guard lock(kept->mutex);
    kept->text = std::move(text);
  }
  apply_tray_tooltip(app);
}

void apply_tray_tooltip(const shell::AppHandle& app) {
  if (!registered_icon(app)) return;
  // The text is read when the task runs, not when it is posted, so after several quick changes
  // even an earlier task shows the newest text.
  on_main_thread(app, [app] {
    auto icon = registered_icon(app);
    auto kept = app.try_state<TrayTooltip>();
    if (!icon || !kept) return;
    std::string text;
    {
      // Copied out so that the lock is not held during the icon call.
      std::lock_guard lock(kept->mutex);
      text = kept->text;
    }
    if (auto set = icon->set_tooltip(text); set.is_err()) LOG.error("Failed to set the tray tooltip: {}", set.error());
  });
}

void set_tray_visibility(const shell::AppHandle& app, bool visible) {
  if (!registered_icon(app)) {
    LOG.warn("Tray visibility change requested before tray initialization completed.");
    return;
  }
  on_main_thread(app, [app, visible] {
    auto icon = registered_icon(app);
    if (!icon) return;
    if (auto set = icon->set_visible(visible); set.is_err()) {
      LOG.error("Failed to set tray visibility: {}", set.error());
      return;
    }
    LOG.info("Tray visibility set to: {}", visible ? "true" : "false");
  });
}

void copy_last_transcript(const shell::AppHandle& app) {
  auto history = app.try_state<stores::HistoryManager>();
  auto insertion = insertion::insertion_facilities(app);
  // The order matters: the insertion result is dereferenced only once it is known to hold a value.
  if (!history || insertion.is_err() || !(*insertion)->clipboard) {
    LOG.error("Failed to fetch last transcription entry: {}",
              !history ? "the history is not available" : "the clipboard is not available");
    return;
  }
  auto latest = history->get_latest_entry();
  if (latest.is_err()) {
    LOG.error("Failed to fetch last transcription entry: {}", latest.error());
    return;
  }
  // An empty history is a successful read without an entry, hence a warning and not an error.
  if (!latest.value()) {
    LOG.warn("No transcription history entries available for tray copy.");
    return;
  }
  const stores::HistoryEntry& entry = **latest;
  // The post-processed text is preferred whenever it is present, even if empty. Both references
  // point into `latest`, which must outlive the clipboard write.
  const std::string& text = entry.post_processed_text ? *entry.post_processed_text : entry.transcription_text;
  if (auto written = (*insertion)->clipboard->write_text(text); written.is_err()) {
    LOG.error("Failed to copy last transcript to clipboard: {}", written.error());
    return;
  }
  LOG.info("Copied last transcript to clipboard via tray.");
}

void TrayInsertionFeedback::hide_recording_overlay() { windows::overlay::hide_recording_overlay(app_); }

// Goes through the full icon change, so the idle menu comes back along with the idle picture.
void TrayInsertionFeedback::set_tray_idle() { change_tray_icon(app_, TrayIconState::Idle); }

}  // namespace brindlow::tray
