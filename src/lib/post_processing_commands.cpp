#include "lib/post_processing_commands.h"

#include "actions/post_processing_commands.h"

namespace brindlow::lib {

namespace pp = actions::post_processing;
using OptionalText = std::optional<std::string>;

std::vector<CommandEntry> post_processing_commands(std::shared_ptr<Clock> clock) {
  std::vector<CommandEntry> c;
  c.push_back(command("set_post_process_provider", CommandMode::Sync, &pp::set_post_process_provider, app_handle(),
                      arg<std::string>("providerId")));
  c.push_back(command("fetch_post_process_models", CommandMode::Async, &pp::fetch_post_process_models, app_handle(),
                      arg<std::string>("providerId")));
  c.push_back(command(
      "add_post_process_prompt", CommandMode::Sync,
      [clock](const shell::AppHandle& app, const std::string& name, const std::string& prompt) {
        return pp::add_post_process_prompt(app, *clock, name, prompt);
      },
      app_handle(), arg<std::string>("name"), arg<std::string>("prompt")));
  c.push_back(command("update_post_process_prompt", CommandMode::Sync, &pp::update_post_process_prompt, app_handle(),
                      arg<std::string>("id"), arg<std::string>("name"), arg<std::string>("prompt")));
  c.push_back(command("delete_post_process_prompt", CommandMode::Sync, &pp::delete_post_process_prompt, app_handle(),
                      arg<std::string>("id")));
  c.push_back(command("set_post_process_selected_prompt", CommandMode::Sync, &pp::set_post_process_selected_prompt,
                      app_handle(), arg<std::string>("id")));
  c.push_back(command("add_post_process_action", CommandMode::Sync, &pp::add_post_process_action, app_handle(),
                      arg<std::uint8_t>("key"), arg<std::string>("name"), arg<std::string>("prompt"),
                      arg<OptionalText>("model"), arg<OptionalText>("providerId")));
  c.push_back(command("update_post_process_action", CommandMode::Sync, &pp::update_post_process_action, app_handle(),
                      arg<std::uint8_t>("key"), arg<std::string>("name"), arg<std::string>("prompt"),
                      arg<OptionalText>("model"), arg<OptionalText>("providerId")));
  c.push_back(command("delete_post_process_action", CommandMode::Sync, &pp::delete_post_process_action, app_handle(),
                      arg<std::uint8_t>("key")));
  c.push_back(command("add_saved_processing_model", CommandMode::Sync, &pp::add_saved_processing_model, app_handle(),
                      arg<std::string>("providerId"), arg<std::string>("modelId"), arg<std::string>("label")));
  c.push_back(command("delete_saved_processing_model", CommandMode::Sync, &pp::delete_saved_processing_model,
                      app_handle(), arg<std::string>("id")));
  return c;
}

}  // namespace brindlow::lib
