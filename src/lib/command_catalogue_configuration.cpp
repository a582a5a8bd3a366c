// Post-processing prompts, actions and saved models; binding editing and further
// setters; the keyboard implementation, key recording and operation control; the
// application folders, settings record, warm-up status and logging.
#include "lib/command_catalogue_rows.h"
#include "lib/startup_warmup.h"
#include "settings/app_settings.h"
#include "settings/logging.h"
#include "settings/post_processing.h"
#include "shortcut/implementation_switch.h"

namespace brindlow::lib::catalogue_rows {

void describe_configuration_commands(CatalogueBuilder& b) {
  // The one async row of this block. An empty list is a success, so the front end can tell "no
  // models offered" from a failed fetch.
  b.async_command("fetch_post_process_models", {{"provider_id", text()}}, fallible(list_of(text())));
  // Adding takes no id and answers with the prompt record, while the update and delete rows below
  // take an id and answer with unit.
  b.sync_command("add_post_process_prompt", {{"name", text()}, {"prompt", text()}},
                 fallible(b.ref(settings::llm_prompt_type())));
  b.sync_command("update_post_process_prompt", {{"id", text()}, {"name", text()}, {"prompt", text()}},
                 fallible(unit_type()));
  b.sync_command("delete_post_process_prompt", {{"id", text()}}, fallible(unit_type()));
  b.sync_command("set_post_process_selected_prompt", {{"id", text()}}, fallible(unit_type()));
  // An action is addressed by a key the caller chooses, an unsigned 8-bit number from 0 to 255,
  // and not by an id handed back as for prompts. The model and the provider may each be null on
  // their own, so the description also allows a model without a provider.
  b.sync_command("add_post_process_action",
                 {{"key", primitive(K::U8)},
                  {"name", text()},
                  {"prompt", text()},
                  {"model", nullable(text())},
                  {"provider_id", nullable(text())}},
                 fallible(b.ref(settings::post_process_action_type())));
  // The update takes the same five parameters as the add, with `key` naming the action. A
  // parameter added to one row usually belongs in the other too.
  b.sync_command("update_post_process_action",
                 {{"key", primitive(K::U8)},
                  {"name", text()},
                  {"prompt", text()},
                  {"model", nullable(text())},
                  {"provider_id", nullable(text())}},
                 fallible(unit_type()));
  b.sync_command("delete_post_process_action", {{"key", primitive(K::U8)}}, fallible(unit_type()));
  b.sync_command("add_saved_processing_model", {{"provider_id", text()}, {"model_id", text()}, {"label", text()}},
                 fallible(b.ref(settings::saved_processing_model_type())));
  b.sync_command("delete_saved_processing_model", {{"id", text()}}, fallible(unit_type()));
  // One call carries a list of words, and there is no row here for adding or removing a single
  // word.
  b.sync_command("update_custom_words", {{"words", list_of(text())}}, fallible(unit_type()));
  // The suspend and resume rows stand apart from change_binding and reset_binding, which are in
  // the first block, because the rows follow the command table and not the subject. Grouping them
  // by subject would break the merge in export_commands.
  b.sync_command("suspend_binding", {{"id", text()}}, fallible(unit_type()),
                 " Temporarily unregister a binding while the user is editing it in the UI.\n"
                 " This avoids firing the action while keys are being recorded.");
  b.sync_command("resume_binding", {{"id", text()}}, fallible(unit_type()),
                 " Re-register the binding after the user has finished editing.");
  b.sync_command("change_mute_while_recording_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  b.sync_command("change_append_trailing_space_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  b.sync_command("change_app_language_setting", {{"language", text()}}, fallible(unit_type()));
  b.sync_command("change_update_checks_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  // The implementation is named by text, and the answer is a record where the other setters here
  // answer with unit. As the text says, the switch can reset shortcuts to their defaults, so a
  // success may still have changed bindings.
  b.sync_command("change_keyboard_implementation_setting", {{"implementation", text()}},
                 fallible(b.ref(shortcut::implementation_change_result_type())),
                 " Change the keyboard implementation with runtime switching.\n"
                 " This will unregister all shortcuts from the old implementation,\n"
                 " validate shortcuts for the new implementation (resetting invalid ones to defaults),\n"
                 " and register them with the new implementation.");
  b.sync_command("get_keyboard_implementation", {}, plain(text()), " Get the current keyboard implementation");
  b.sync_command("change_show_tray_icon_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  b.sync_command("change_wake_word_enabled_setting", {{"enabled", primitive(K::Bool)}}, fallible(unit_type()));
  // The parameter is spelled "binding_id" here, while the entry in binding_commands.cpp reads the
  // key "bindingId"; the stop row below takes no binding.
  b.sync_command("start_native_keyboard_recording", {{"binding_id", text()}}, fallible(unit_type()),
                 " Start key recording mode");
  b.sync_command("stop_native_keyboard_recording", {}, fallible(unit_type()), " Stop key recording mode");
  b.sync_command("trigger_update_check", {}, fallible(unit_type()));
  b.sync_command("cancel_operation", {}, no_result());
  // The new call result is a bare bool without an error, whereas cancel_operation above reports
  // nothing at all.
  b.sync_command("toggle_pause", {}, plain(primitive(K::Bool)));
  // The level refers to a registered type, unlike the text-valued setters above, so the accepted
  // levels are described by that type.
  b.sync_command("set_log_level", {{"level", b.ref(settings::log_level_type())}}, fallible(unit_type()));
  b.sync_command("open_recordings_folder", {}, fallible(unit_type()));
  b.sync_command("open_log_dir", {}, fallible(unit_type()));
  b.sync_command("open_app_data_dir", {}, fallible(unit_type()));
}

}  // namespace brindlow::lib::catalogue_rows
