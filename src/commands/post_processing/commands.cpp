/*
 * Declares the post-processing commands and binds each to the function that carries it out. The
 * setters for the switch, address, key and model are added first by a helper, then the commands
 * for the provider, prompts, actions and saved models. Those that change settings are marked
 * in_call_order, so that edits sent one after the other are applied in that sequence; the model
 * listing is the exception, being Async and changing nothing. Functions whose parameters match the
 * sources are bound directly, and a lambda adapts the two that do not.
 */
#include "commands/post_processing/commands.h"

#include "commands/post_processing/post_processing_commands.h"
#include "command_kit/command_declaration.h"
#include "settings/post_processing.h"

namespace brindlow::commands::post_processing {

namespace pp = commands::post_processing;

namespace {

// The post-processing switch and a provider's address, key and model: settings
// writes like the settings' setters (commands/settings/commands.cpp), and the
// switch also (un)registers its shortcut, so on the same lane as they are.
void add_post_processing_setters(std::vector<command_kit::CommandDeclaration>& c) {
  using command_kit::app_handle;
  using command_kit::arg;
  c.push_back(command_kit::declare({.name = "change_post_process_enabled_setting", .after = "change_auto_submit_key_setting", .in_call_order = true},
                           &pp::change_post_process_enabled_setting,
                           app_handle(), arg<bool>("enabled")));
  c.push_back(command_kit::declare({.name = "change_post_process_base_url_setting", .after = "change_experimental_enabled_setting", .in_call_order = true},
                           &pp::change_post_process_base_url_setting, app_handle(), arg<std::string>("provider_id"),
                           arg<std::string>("base_url")));
  // Limited to the main window here, and the function checks the label again itself. The lambda
  // exists because that function takes the label as text and not the CallingWindow object.
  c.push_back(command_kit::declare(
      {.name = "change_post_process_api_key_setting", .window = command_kit::WindowRule::MainWindowOnly, .in_call_order = true},
      [](const shell::AppHandle& app, const command_kit::CallingWindow& window, const std::string& provider_id,
         const std::string& api_key) {
        return pp::change_post_process_api_key_setting(app, window.label, provider_id, api_key);
      },
      app_handle(), command_kit::calling_window(), arg<std::string>("provider_id"), arg<std::string>("api_key")));
  // The model is stored per provider, so the provider id travels with it and need not be the
  // selected provider.
  c.push_back(command_kit::declare({.name = "change_post_process_model_setting", .after = "change_cloud_transcription_api_key_setting", .in_call_order = true},
                           &pp::change_post_process_model_setting,
                           app_handle(), arg<std::string>("provider_id"), arg<std::string>("model")));
}

}  // namespace

// The sources after each function pointer must follow its parameter order. Several neighbours are
// plain strings, such as name and prompt, so the compiler would not notice a swap.
std::vector<command_kit::CommandDeclaration> declarations() {
  using command_kit::app_handle;
  using command_kit::arg;
  using command_kit::CommandMode;
  using command_kit::declare;
  using OptionalText = std::optional<std::string>;
  std::vector<command_kit::CommandDeclaration> c;
  // Comes first because set_post_process_provider below names change_post_process_model_setting,
  // declared in the helper, in its `after` field; renaming that command means changing both
  // places.
  add_post_processing_setters(c);
  // Each edit writes the record through the keyring: on the ordered lane with
  // the setters, answered once stored. The model listing waits on the network.
  c.push_back(declare({.name = "set_post_process_provider", .after = "change_post_process_model_setting", .in_call_order = true},
                      &pp::set_post_process_provider, app_handle(), arg<std::string>("provider_id")));
  // Left off the ordered lane: a slow provider would otherwise hold up the settings edits queued
  // behind it.
  c.push_back(declare({.name = "fetch_post_process_models", .mode = CommandMode::Async},
                      &pp::fetch_post_process_models, app_handle(), arg<std::string>("provider_id")));
  // The clock is captured once and passed in as a parameter, since the new prompt's id is derived
  // from the time. The answer is the stored record, from which the caller learns that id.
  c.push_back(declare(
      {.name = "add_post_process_prompt",
       .result = command_kit::fallible_record<brindlow::settings::llm_prompt_type>,
       .in_call_order = true},
      [clock = Clock::real()](const shell::AppHandle& app, const std::string& name, const std::string& prompt) {
        return pp::add_post_process_prompt(app, *clock, name, prompt);
      },
      app_handle(), arg<std::string>("name"), arg<std::string>("prompt")));
  c.push_back(declare({.name = "update_post_process_prompt", .in_call_order = true}, &pp::update_post_process_prompt,
                      app_handle(), arg<std::string>("id"), arg<std::string>("name"), arg<std::string>("prompt")));
  c.push_back(declare({.name = "delete_post_process_prompt", .in_call_order = true}, &pp::delete_post_process_prompt,
                      app_handle(), arg<std::string>("id")));
  c.push_back(declare({.name = "set_post_process_selected_prompt", .in_call_order = true},
                      &pp::set_post_process_selected_prompt, app_handle(), arg<std::string>("id")));
  // The key is the action's identity, chosen by the caller from 1 to 9, unlike a prompt's id,
  // which is generated. Model and provider are optional, and a blank value is stored as absent.
  c.push_back(declare({.name = "add_post_process_action",
                       .result = command_kit::fallible_record<brindlow::settings::post_process_action_type>,
                       .in_call_order = true},
                      &pp::add_post_process_action, app_handle(), arg<std::uint8_t>("key"), arg<std::string>("name"),
                      arg<std::string>("prompt"), arg<OptionalText>("model"), arg<OptionalText>("provider_id")));
  // Replaces all the fields at once: leaving out the model or the provider clears the stored one
  // and does not keep it.
  c.push_back(declare({.name = "update_post_process_action", .in_call_order = true}, &pp::update_post_process_action,
                      app_handle(), arg<std::uint8_t>("key"), arg<std::string>("name"), arg<std::string>("prompt"),
                      arg<OptionalText>("model"), arg<OptionalText>("provider_id")));
  c.push_back(declare({.name = "delete_post_process_action", .in_call_order = true}, &pp::delete_post_process_action,
                      app_handle(), arg<std::uint8_t>("key")));
  // The id is not an argument; it is built from provider_id and model_id, and
  // delete_saved_processing_model expects that combined form.
  c.push_back(declare({.name = "add_saved_processing_model",
                       .result = command_kit::fallible_record<brindlow::settings::saved_processing_model_type>,
                       .in_call_order = true},
                      &pp::add_saved_processing_model, app_handle(), arg<std::string>("provider_id"),
                      arg<std::string>("model_id"), arg<std::string>("label")));
  c.push_back(declare({.name = "delete_saved_processing_model", .in_call_order = true},
                      &pp::delete_saved_processing_model, app_handle(), arg<std::string>("id")));
  return c;
}

}  // namespace brindlow::commands::post_processing
