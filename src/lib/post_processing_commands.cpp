/*
 * Binds four front-end names to the post-processing setters in the actions layer. Three bind the
 * setter directly, so the argument sources must stay in the order of its parameters. The key
 * setter goes through a small lambda because it also needs to know which window is calling.
 */
#include "lib/post_processing_commands.h"

#include "actions/post_processing_commands.h"

namespace brindlow::lib {

namespace pp = actions::post_processing;

std::vector<CommandEntry> post_processing_commands() {
  std::vector<CommandEntry> c;
  c.push_back(command("change_post_process_enabled_setting", CommandMode::Sync, &pp::change_post_process_enabled_setting,
                      app_handle(), arg<bool>("enabled")));
  c.push_back(command("change_post_process_base_url_setting", CommandMode::Sync,
                      &pp::change_post_process_base_url_setting, app_handle(), arg<std::string>("providerId"),
                      arg<std::string>("baseUrl")));
  // The setter takes a window label as its second argument, so the lambda reduces the calling
  // window to its label. The label comes from the call itself, not from an argument the page
  // supplies.
  c.push_back(command(
      "change_post_process_api_key_setting", CommandMode::Sync,
      [](const shell::AppHandle& app, const CallingWindow& window, const std::string& provider_id,
         const std::string& api_key) {
        return pp::change_post_process_api_key_setting(app, window.label, provider_id, api_key);
      },
      app_handle(), calling_window(), arg<std::string>("providerId"), arg<std::string>("apiKey")));
  c.push_back(command("change_post_process_model_setting", CommandMode::Sync, &pp::change_post_process_model_setting,
                      app_handle(), arg<std::string>("providerId"), arg<std::string>("model")));
  return c;
}

}  // namespace brindlow::lib
