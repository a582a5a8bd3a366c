// The two shortcut binding commands that open the catalogue, then the settings setters.
#include "lib/command_catalogue_rows.h"
#include "settings/mod.h"
#include "shortcut/binding_commands.h"

namespace brindlow::lib::catalogue_rows {

// This block is the first that export_commands runs, so its first row is where the merge begins.
// Apart from the two binding commands, a success carries no value: the front end learns only
// whether the setter failed, and has to read a changed setting by other means.
void describe_binding_and_setter_commands(CatalogueBuilder& b) {
  // The parameter names are the keys that the entry in binding_commands.cpp reads, "id" and
  // "binding". Renaming one means renaming it in both places.
  b.sync_command("change_binding", {{"id", text()}, {"binding", text()}},
                 fallible(b.ref(shortcut::binding_response_type())));
  b.sync_command("reset_binding", {{"id", text()}}, fallible(b.ref(shortcut::binding_response_type())));
  b.sync_command("change_ptt_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  b.sync_command("change_audio_feedback_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  // The volume is described as a 32-bit float, the correction threshold further down as a 64-bit
  // one. The width belongs to the described type, so the two rows are not interchangeable
  // patterns.
  b.sync_command("change_audio_feedback_volume_setting", {{"volume", primitive(K::F32)}}, fallible(unit_type()));
  // The theme is described as plain text, so the description does not tell the front end which
  // values are accepted; an unsuitable one can show up only when the command runs. The same holds
  // for the other choices passed as text(), such as the overlay position and the paste method.
  b.sync_command("change_sound_theme_setting", {{"theme", text()}}, fallible(unit_type()));
  b.sync_command("change_start_hidden_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  b.sync_command("change_autostart_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  b.sync_command("change_translate_to_english_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  b.sync_command("change_selected_language_setting", {{"language", text()}}, fallible(unit_type()));
  b.sync_command("change_overlay_position_setting", {{"position", text()}}, fallible(unit_type()));
  b.sync_command("change_debug_mode_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  b.sync_command("change_word_correction_threshold_setting", {{"threshold", primitive(K::F64)}}, fallible(unit_type()));
  b.sync_command("change_save_audio_recordings_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  // The parameter is described as "_enabled", underscore included, here and in the next row, where
  // the other switches use "enabled".
  b.sync_command("change_adaptive_vocabulary_enabled_setting", {{"_enabled", primitive(K::Bool)}},
                 fallible(unit_type()));
  b.sync_command("change_adaptive_voice_profile_enabled_setting", {{"_enabled", primitive(K::Bool)}},
                 fallible(unit_type()));
  b.sync_command("change_paste_method_setting", {{"method", text()}}, fallible(unit_type()));
  b.sync_command("change_typing_tool_setting", {{"tool", text()}}, fallible(unit_type()));
  // The path may be null, which lets the front end send "no script" as something other than an
  // empty text.
  b.sync_command("change_external_script_path_setting", {{"path", nullable(text())}}, fallible(unit_type()));
  b.sync_command("change_clipboard_handling_setting", {{"handling", text()}}, fallible(unit_type()));
  b.sync_command("change_auto_submit_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  b.sync_command("change_auto_submit_key_setting", {{"key", text()}}, fallible(unit_type()));
  b.sync_command("change_post_process_enabled_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  b.sync_command("change_experimental_enabled_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  // Both parameters are texts, so a swapped pair passes any type check; the provider comes first
  // in each two-parameter row of this block.
  b.sync_command("change_post_process_base_url_setting", {{"provider_id", text()}, {"base_url", text()}},
                 fallible(unit_type()));
  b.sync_command("change_post_process_api_key_setting", {{"provider_id", text()}, {"api_key", text()}},
                 fallible(unit_type()));
  // Here the mode refers to a registered type, not to text(), so the description carries the type
  // of the accepted values.
  b.sync_command("change_transcription_engine_mode_setting",
                 {{"mode", b.ref(settings::transcription_engine_mode_type())}}, fallible(unit_type()));
  // No provider is passed, unlike in the post-processing row below, because the command's name
  // already fixes it.
  b.sync_command("change_groq_transcription_model_setting", {{"model", text()}}, fallible(unit_type()));
  b.sync_command("change_cloud_transcription_api_key_setting", {{"provider_id", text()}, {"api_key", text()}},
                 fallible(unit_type()));
  b.sync_command("change_post_process_model_setting", {{"provider_id", text()}, {"model", text()}},
                 fallible(unit_type()));
  b.sync_command("set_post_process_provider", {{"provider_id", text()}}, fallible(unit_type()));
}

}  // namespace brindlow::lib::catalogue_rows
