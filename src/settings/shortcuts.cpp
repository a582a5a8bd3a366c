/*
 * Supplies the shortcut bindings a default configuration starts with, together with the JSON table
 * and the catalogue entry for a single binding. The defaults are a constant table of rows copied
 * into a new map on each call, so callers may change their map without affecting later ones. The
 * five field names appear in both the JSON table and the catalogue entry and have to be kept the
 * same.
 */
#include "settings/shortcuts.h"

#include "common/catalogue/catalogue.h"

namespace brindlow::settings {

const json::Record<ShortcutBinding>& ShortcutBinding::json_record() {
  // The order of these entries is the order of the array form, so swapping two of them would
  // silently exchange strings: all five have the same type, and no type check could notice.
  static const json::Record<ShortcutBinding> RECORD("ShortcutBinding", {
      json::required("id", &ShortcutBinding::id),
      json::required("name", &ShortcutBinding::name),
      json::required("description", &ShortcutBinding::description),
      json::required("default_binding", &ShortcutBinding::default_binding),
      json::required("current_binding", &ShortcutBinding::current_binding),
  });
  return RECORD;
}

BindingsMap default_bindings() {
  struct Row {
    const char* id;
    const char* name;
    const char* description;
    const char* shortcut;
  };
  // Six of the twelve rows have an empty shortcut, so those actions start unassigned. Row order
  // has no effect on the result, as the map sorts by id: "agent_key" comes first though it is
  // listed ninth.
  static constexpr Row ROWS[] = {
      {"transcribe", "Transcribe", "Converts your speech into text.", "option+space"},
      {"transcribe_with_post_process", "Transcribe with Post-Processing",
       "Converts your speech into text and applies AI post-processing.", "option+shift+space"},
      {"cancel", "Cancel", "Cancels the current recording.", "escape"},
      {"pause", "Pause / Resume", "Pauses or resumes the current recording.", "f6"},
      {"show_history", "Show History", "Opens the app window and navigates to the History tab.", ""},
      {"copy_latest_history", "Copy Latest History",
       "Copies the latest transcription entry to your clipboard.", ""},
      {"command_mode", "Command Mode",
       "Selects text, records a voice command, and replaces the selection with the AI-processed result.",
       "ctrl+alt+c"},
      {"whisper_mode", "Whisper Mode",
       "Toggle microphone gain boost for low-volume or whispered dictation.", "ctrl+alt+w"},
      {"agent_key", "Agent Key", "Transcribes your speech and routes it to the AI agent.", ""},
      {"meeting_key", "Meeting Key", "Transcribes your speech optimized for meeting notes.", ""},
      {"note_key", "Note Key", "Transcribes your speech directly into an active note.", ""},
      {"toggle_language", "Toggle Language",
       "Cycles through transcription languages (English \u2194 French).", ""},
  };
  BindingsMap map;
  for (const auto& row : ROWS) {
    // The id serves as map key and as field, which keeps the two equal here. The shortcut is
    // passed twice, for the default and the current binding. emplace keeps the first entry for a
    // key, so a second row with a repeated id would be dropped without notice.
    map.emplace(row.id, ShortcutBinding{row.id, row.name, row.description, row.shortcut, row.shortcut});
  }
  return map;
}

const catalogue::NamedType& shortcut_binding_type() {
  static const catalogue::NamedType TYPE{
      "ShortcutBinding", "", {"src/settings/shortcuts.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("ShortcutBinding", {
            {"id", catalogue::string_type()},
            {"name", catalogue::string_type()},
            {"description", catalogue::string_type()},
            {"default_binding", catalogue::string_type()},
            {"current_binding", catalogue::string_type()},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::settings
