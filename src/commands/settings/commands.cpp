#include "commands/settings/commands.h"

#include <cmath>

#include "commands/settings/setters.h"
#include "commands/settings_file.h"
#include "common/json/enumeration.h"
#include "common/log.h"
#include "common/unicode.h"
#include "os/autostart.h"
#include "command_kit/command_declaration.h"
#include "startup/launch_state.h"
#include "windows/overlay.h"
#include "security/external_script.h"
#include "settings/committed_read.h"
#include "settings/copies.h"
#include "settings/defaults.h"
#include "settings/mod.h"
#include "settings/persistence.h"
#include "tray/tray.h"
#include "tray/tray_host.h"

namespace brindlow::commands::settings {
namespace {

using brindlow::settings::AppSettings;
using brindlow::settings::SettingsStore;
using command_kit::app_handle;
using command_kit::arg;

// The enumerated setters sit beside the shortcut commands in the front
// end's settings code and log as that module.
const logging::Logger SHORTCUT_LOG("brindlow_app_lib::shortcut");

constexpr const char* SECURE_STORE_MISSING = "Failed to access secure store: the settings store is not available";

Result<std::shared_ptr<SettingsStore>> store_of(const shell::AppHandle& app) {
  auto store = app ? app.try_state<SettingsStore>() : nullptr;
  if (!store) return err(SETTINGS_STORE_MISSING_MESSAGE);
  return store;
}

// A command answering the settings record: masked on its way out.
command_kit::CommandDeclaration record_command(command_kit::CommandHead head, Result<AppSettings> (*body)(const shell::AppHandle&)) {
  head.result = command_kit::fallible_record<brindlow::settings::app_settings_type>;
  return command_kit::declare_entry(head,
                            [name = head.name, body](const AppPaths&) {
                              command_kit::CommandEntry entry;
                              entry.name = std::string(name);
                              entry.run = [body](shell::CommandCall& call, const shell::AppHandle& app) {
                                brindlow::settings::respond_with_settings(call.reply, body(app));
                              };
                              return entry;
                            });
}

// ------------------------------------------------------------ the setters

// Each setter writes the record and its keyring digest, which takes from
// milliseconds to most of a second under load: never on the main thread,
// and in the order the page called them, so the last change made is the
// one stored.
constexpr command_kit::CommandHead ordered(std::string_view name, std::string_view after = {}) {
  return {.name = name, .after = after, .in_call_order = true};
}

template <class Change>
Result<void> change(const shell::AppHandle& app, Change edit) {
  brindlow::settings::update_settings(app, [&edit](AppSettings& s) { edit(s); });
  return ok();
}

void announce(const shell::AppHandle& app, const char* setting, bool value) {
  (void)app.emit(SETTINGS_CHANGED_EVENT, shell::Json{{"setting", setting}, {"value", value}});
}

// Exact, case-sensitive match against the value texts; aliases a reader
// may accept elsewhere are not choices a page offers. Anything else stores
// the field's value in the default record, so a setter cannot fall back to
// another value than a fresh install has.
template <class E, E AppSettings::*Field>
E enumerated_or_default(const std::string& text, const char* what) {
  const auto& table = json_enum_table(E{});
  const auto& texts = table.texts();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == text) return static_cast<E>(i);
  }
  const E fallback = brindlow::settings::get_default_settings().*Field;
  SHORTCUT_LOG.warn("Invalid {} '{}', defaulting to {}", what, text, table.text(fallback));
  return fallback;
}

// A boolean field with no follow-up.
template <bool AppSettings::*Field>
command_kit::CommandDeclaration switch_setter(const char* name, std::string_view after = {}) {
  return command_kit::declare(
      ordered(name, after),
      [](const shell::AppHandle& app, bool enabled) { return change(app, [&](AppSettings& s) { s.*Field = enabled; }); },
      app_handle(), arg<bool>("enabled"));
}

// A boolean field that the front end hears about.
template <bool AppSettings::*Field>
command_kit::CommandDeclaration announced_switch_setter(const char* name, const char* setting) {
  return command_kit::declare(
      ordered(name),
      [setting](const shell::AppHandle& app, bool enabled) {
        auto outcome = change(app, [&](AppSettings& s) { s.*Field = enabled; });
        announce(app, setting, enabled);
        return outcome;
      },
      app_handle(), arg<bool>("enabled"));
}

// A switch the front end may not turn on yet: the argument must still be a
// boolean, but off is stored whatever it says.
template <bool AppSettings::*Field>
command_kit::CommandDeclaration disabled_switch_setter(const char* name) {
  return command_kit::declare(
      ordered(name),
      [](const shell::AppHandle& app, bool) { return change(app, [](AppSettings& s) { s.*Field = false; }); },
      app_handle(), arg<bool>("_enabled"));
}

template <class E, E AppSettings::*Field>
command_kit::CommandDeclaration enumerated_setter(const char* name, const char* key, const char* what,
                                          std::string_view after = {}) {
  return command_kit::declare(
      ordered(name, after),
      [what](const shell::AppHandle& app, const std::string& text) {
        const E value = enumerated_or_default<E, Field>(text, what);
        return change(app, [&](AppSettings& s) { s.*Field = value; });
      },
      app_handle(), arg<std::string>(key));
}

// The login item first: a switch that says "on" while nothing starts the
// program at login would be a failure reported as success, so a refused
// change leaves the setting as it was and answers why.
Result<void> change_autostart_setting(const shell::AppHandle& app, bool enabled) {
  if (auto login_item = app.try_state<os::Autostart>(); login_item && login_item->is_enabled() != enabled) {
    auto done = enabled ? login_item->enable() : login_item->disable();
    if (done.is_err()) {
      SHORTCUT_LOG.warn("login item not changed: {}", done.error());
      return err(fmt::format("Could not turn {} starting at login: {}", enabled ? "on" : "off", done.error()));
    }
  }
  auto outcome = change(app, [&](AppSettings& s) { s.autostart_enabled = enabled; });
  announce(app, "autostart_enabled", enabled);
  return outcome;
}

Result<void> change_groq_transcription_model_setting(const shell::AppHandle& app, const std::string& model) {
  const std::string trimmed(unicode::trim_white_space(model));
  if (trimmed.empty()) return err(GROQ_MODEL_EMPTY_MESSAGE);
  BRINDLOW_TRY(brindlow::settings::check_stored_text("Groq transcription model", trimmed, MODEL_SETTING_MAX_BYTES));
  return change(app, [&](AppSettings& s) { s.groq_transcription_model = trimmed; });
}

Result<void> change_cloud_transcription_api_key_setting(const shell::AppHandle& app, const command_kit::CallingWindow& window,
                                                        const std::string& provider_id, const std::string& api_key) {
  BRINDLOW_TRY(command_kit::require_main_window(window, command_kit::SECURE_SETTINGS_WINDOW_MESSAGE));
  if (provider_id != "groq") return err("Cloud transcription provider '" + provider_id + "' not found");
  auto store = brindlow::settings::settings_store(app);
  if (!store) return err(SECURE_STORE_MISSING);
  // The key lives in the secret store only; the record's entry just shows
  // that the provider has one, set or cleared.
  BRINDLOW_TRY(store->secure().set_cloud_transcription_api_key(provider_id, api_key));
  return change(app, [&](AppSettings& s) { s.cloud_transcription_api_keys[provider_id] = ""; });
}

// The stored path and its authorisation change together: every check and
// the secret run first, the record last.
Result<void> change_external_script_path_setting(const shell::AppHandle& app, const AppPaths& paths,
                                                 const std::optional<std::string>& path) {
  auto store = brindlow::settings::settings_store(app);
  if (!store) return err(SECURE_STORE_MISSING);
  const std::string trimmed = path ? std::string(unicode::trim_white_space(*path)) : std::string();
  if (trimmed.empty()) {
    BRINDLOW_TRY(store->secure().delete_secret_value(security::EXTERNAL_SCRIPT_AUTHORIZATION_ACCOUNT));
    return change(app, [](AppSettings& s) { s.external_script_path.reset(); });
  }
  auto canonical = security::validate_external_script_path(paths, trimmed);
  if (!canonical) return err(canonical.error());
  auto authorization = security::external_script_authorization(*canonical);
  if (!authorization) return err(authorization.error());
  BRINDLOW_TRY(store->secure().set_secret_value(security::EXTERNAL_SCRIPT_AUTHORIZATION_ACCOUNT, *authorization));
  return change(app, [&](AppSettings& s) { s.external_script_path = *canonical; });
}

void add_record_commands(std::vector<command_kit::CommandDeclaration>& c) {
  c.push_back(record_command({.name = "get_app_settings", .after = "get_app_dir_path"},
                             [](const shell::AppHandle& app) -> Result<AppSettings> {
    auto store = store_of(app);
    if (!store) return err(store.error());
    // The page asks on the main thread: it gets the committed record rather
    // than wait for a write that may be waiting on the keyring.
    return brindlow::settings::read_settings_without_waiting(**store);  // masked by respond_with_settings
  }));
  c.push_back(record_command({.name = "get_default_settings"}, [](const shell::AppHandle&) -> Result<AppSettings> {
    return brindlow::settings::get_default_settings();
  }));
  // The export reads the record afresh, the import and the reset write it
  // through the keyring: all three on the setters' lane, so an export shows
  // every change called before it and a setter called after an import or a
  // reset is not overwritten by it.
  c.push_back(command_kit::declare(
      {.name = "export_settings", .after = "open_app_data_dir", .in_call_order = true},
      [](const shell::AppHandle& app, const AppPaths& paths, const std::string& path) -> Result<void> {
        auto store = store_of(app);
        if (!store) return err(store.error());
        return export_settings(**store, paths, path);
      },
      app_handle(), command_kit::app_paths(), arg<std::string>("path")));
  c.push_back(command_kit::declare(
      {.name = "import_settings", .in_call_order = true},
      [](const shell::AppHandle& app, const AppPaths& paths, const std::string& path) -> Result<void> {
        auto store = store_of(app);
        if (!store) return err(store.error());
        return import_settings(**store, paths, path);
      },
      app_handle(), command_kit::app_paths(), arg<std::string>("path")));
  c.push_back(record_command(ordered("reset_all_settings"), [](const shell::AppHandle& app) -> Result<AppSettings> {
    auto store = store_of(app);
    if (!store) return err(store.error());
    return reset_all_settings(**store);
  }));
}

void add_setters(std::vector<command_kit::CommandDeclaration>& c) {
  using brindlow::settings::AutoSubmitKey;
  using brindlow::settings::ClipboardHandling;
  using brindlow::settings::OverlayPosition;
  using brindlow::settings::PasteMethod;
  using brindlow::settings::SoundTheme;
  using brindlow::settings::TypingTool;
  c.push_back(switch_setter<&AppSettings::push_to_talk>("change_ptt_setting", "reset_binding"));
  c.push_back(switch_setter<&AppSettings::audio_feedback>("change_audio_feedback_setting"));
  c.push_back(command_kit::declare(
      ordered("change_audio_feedback_volume_setting"),
      [](const shell::AppHandle& app, float volume) {
        return change(app, [&](AppSettings& s) { s.audio_feedback_volume = volume; });
      },
      app_handle(), arg<float>("volume")));
  c.push_back(enumerated_setter<SoundTheme, &AppSettings::sound_theme>("change_sound_theme_setting", "theme",
                                                                       "sound theme"));
  c.push_back(announced_switch_setter<&AppSettings::start_hidden>("change_start_hidden_setting", "start_hidden"));
  c.push_back(command_kit::declare(ordered("change_autostart_setting"), &change_autostart_setting, app_handle(),
                           arg<bool>("enabled")));
  c.push_back(switch_setter<&AppSettings::translate_to_english>("change_translate_to_english_setting"));
  c.push_back(command_kit::declare(
      ordered("change_selected_language_setting"),
      [](const shell::AppHandle& app, const std::string& language) {
        const std::string normalised = brindlow::settings::normalize_selected_language(language);
        return change(app, [&](AppSettings& s) { s.selected_language = normalised; });
      },
      app_handle(), arg<std::string>("language")));
  c.push_back(command_kit::declare(
      ordered("change_overlay_position_setting"),
      [](const shell::AppHandle& app, const std::string& text) {
        const OverlayPosition position =
            enumerated_or_default<OverlayPosition, &AppSettings::overlay_position>(text, "overlay position");
        auto outcome = change(app, [&](AppSettings& s) { s.overlay_position = position; });
        windows::overlay::update_overlay_position(app);
        return outcome;
      },
      app_handle(), arg<std::string>("position")));
  c.push_back(announced_switch_setter<&AppSettings::debug_mode>("change_debug_mode_setting", "debug_mode"));
  c.push_back(command_kit::declare(
      ordered("change_word_correction_threshold_setting"),
      [](const shell::AppHandle& app, double threshold) -> Result<void> {
        // The threshold is a share of a word's length, which the matcher
        // turns into a whole number of edits; a negative one has no meaning
        // (values above the 0.1 cap do: they are capped).
        if (!std::isfinite(threshold) || threshold < 0.0) {
          return err(WORD_CORRECTION_THRESHOLD_RANGE_MESSAGE);
        }
        return change(app, [&](AppSettings& s) { s.word_correction_threshold = threshold; });
      },
      app_handle(), arg<double>("threshold")));
  c.push_back(switch_setter<&AppSettings::save_audio_recordings>("change_save_audio_recordings_setting"));
  c.push_back(
      disabled_switch_setter<&AppSettings::adaptive_vocabulary_enabled>("change_adaptive_vocabulary_enabled_setting"));
  c.push_back(disabled_switch_setter<&AppSettings::adaptive_voice_profile_enabled>(
      "change_adaptive_voice_profile_enabled_setting"));
  c.push_back(enumerated_setter<PasteMethod, &AppSettings::paste_method>("change_paste_method_setting", "method",
                                                                         "paste method"));
  c.push_back(enumerated_setter<TypingTool, &AppSettings::typing_tool>("change_typing_tool_setting", "tool",
                                                                       "typing tool", "get_available_typing_tools"));
  c.push_back(command_kit::declare(ordered("change_external_script_path_setting"), &change_external_script_path_setting,
                           app_handle(), command_kit::app_paths(), arg<std::optional<std::string>>("path")));
  c.push_back(enumerated_setter<ClipboardHandling, &AppSettings::clipboard_handling>(
      "change_clipboard_handling_setting", "handling", "clipboard handling"));
  c.push_back(switch_setter<&AppSettings::auto_submit>("change_auto_submit_setting"));
  c.push_back(enumerated_setter<AutoSubmitKey, &AppSettings::auto_submit_key>(
      "change_auto_submit_key_setting", "key", "auto submit key"));
  c.push_back(switch_setter<&AppSettings::experimental_enabled>("change_experimental_enabled_setting", "change_post_process_enabled_setting"));
  // Decoded as the enumeration itself: an unknown mode is refused as an
  // invalid argument rather than replaced.
  c.push_back(command_kit::declare(
      ordered("change_transcription_engine_mode_setting", "change_post_process_api_key_setting"),
      [](const shell::AppHandle& app, brindlow::settings::TranscriptionEngineMode mode) {
        return change(app, [&](AppSettings& s) { s.transcription_engine_mode = mode; });
      },
      app_handle(),
      arg<brindlow::settings::TranscriptionEngineMode>("mode", brindlow::settings::transcription_engine_mode_type)));
  c.push_back(command_kit::declare(ordered("change_groq_transcription_model_setting"),
                           &change_groq_transcription_model_setting, app_handle(), arg<std::string>("model")));
  c.push_back(command_kit::declare({.name = "change_cloud_transcription_api_key_setting",
                            .window = command_kit::WindowRule::MainWindowOnly,
                            .in_call_order = true},
                           &change_cloud_transcription_api_key_setting, app_handle(), command_kit::calling_window(),
                           arg<std::string>("provider_id"), arg<std::string>("api_key")));
  c.push_back(switch_setter<&AppSettings::mute_while_recording>("change_mute_while_recording_setting", "resume_binding"));
  c.push_back(switch_setter<&AppSettings::append_trailing_space>("change_append_trailing_space_setting"));
  c.push_back(command_kit::declare(
      ordered("change_app_language_setting"),
      [](const shell::AppHandle& app, const std::string& language) -> Result<void> {
        BRINDLOW_TRY(brindlow::settings::check_stored_text("App language", language, LANGUAGE_SETTING_MAX_BYTES));
        auto outcome = change(app, [&](AppSettings& s) { s.app_language = language; });
        // Labels from the new choice, not from a re-read of the settings.
        tray::update_tray_menu(app, tray::TrayIconState::Idle, language);
        return outcome;
      },
      app_handle(), arg<std::string>("language")));
  c.push_back(announced_switch_setter<&AppSettings::update_checks_enabled>("change_update_checks_setting",
                                                                           "update_checks_enabled"));
  c.push_back(command_kit::declare(
      ordered("change_show_tray_icon_setting", "get_keyboard_implementation"),
      [](const shell::AppHandle& app, bool enabled) {
        auto outcome = change(app, [&](AppSettings& s) { s.show_tray_icon = enabled; });
        startup::launch_state(app).TRAY_ICON_ENABLED.store(enabled);
        tray::set_tray_visibility(app, enabled);
        tray::announce_main_window_close_quits(app);
        return outcome;
      },
      app_handle(), arg<bool>("enabled")));
  c.push_back(switch_setter<&AppSettings::wake_word_enabled>("change_wake_word_enabled_setting"));
  c.push_back(switch_setter<&AppSettings::close_quits_note_seen>("change_close_quits_note_seen_setting",
                                                                    "get_main_window_close_quits"));
}

}  // namespace

std::vector<command_kit::CommandDeclaration> declarations() {
  std::vector<command_kit::CommandDeclaration> c;
  add_record_commands(c);
  add_setters(c);
  return c;
}

}  // namespace brindlow::commands::settings
