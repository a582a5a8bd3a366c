#pragma once
// Bodies of the front-end commands that edit the post-processing part of the
// settings: the switch, providers' base URL, key and model, the active
// provider, prompts, actions and saved models; plus the model listing of a
// provider. Each changes the current record through the settings
// transaction (update_settings) and answers; a failed check writes nothing.
// None emits an event. Messages are the exact texts the front end shows.
//
// Texts and lists are bounded here, where they enter the record, so that a
// record these commands accept always fits an export that import_settings
// reads back (262144 bytes): each bound is in bytes as the text is written
// in JSON, refused with "<What> exceeds the N byte limit".
//
// Thread-safety: the bodies may run on any thread. Each change waits for the
// settings transaction and the keyring, and the switch for a native
// registration's reply, so the dispatcher runs them on its ordered lane, in
// call order, never on the main thread; the model listing runs as a task.
// Log target "brindlow_app_lib::commands".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::commands::post_processing {

inline constexpr const char* POST_PROCESS_BINDING_ID = "transcribe_with_post_process";

// With these, the post-processing part of a record stays under ~170 KiB.
inline constexpr std::size_t PROMPT_MAX_BYTES = 4096;
inline constexpr std::size_t NAME_MAX_BYTES = 128;
inline constexpr std::size_t MODEL_NAME_MAX_BYTES = 256;
inline constexpr std::size_t PROVIDER_ID_MAX_BYTES = 64;
inline constexpr std::size_t BASE_URL_MAX_BYTES = 2048;
inline constexpr std::size_t PROMPTS_MAX_COUNT = 24;
inline constexpr std::size_t SAVED_MODELS_MAX_COUNT = 32;

// The keyboard side: registers or removes one binding's shortcut with the
// active keyboard implementation. Registered by the shortcut owner; absent
// means the switch only stores the setting.
class ShortcutRegistrar {
 public:
  virtual ~ShortcutRegistrar() = default;
  virtual Result<void> register_shortcut(const shell::AppHandle& app, const brindlow::settings::ShortcutBinding& binding) = 0;
  virtual Result<void> unregister_shortcut(const shell::AppHandle& app, const brindlow::settings::ShortcutBinding& binding) = 0;
};

// True for "https://..." and for plain http only to "localhost" or
// "127.0.0.1" (optionally with a numeric port, then a path), with no
// user-info: "http://localhost:1@evil.example" is refused.
bool is_allowed_custom_base_url(std::string_view url);

Result<void> change_post_process_enabled_setting(const shell::AppHandle& app, bool enabled);
Result<void> change_post_process_base_url_setting(const shell::AppHandle& app, const std::string& provider_id,
                                                  const std::string& base_url);
Result<void> change_post_process_api_key_setting(const shell::AppHandle& app, const std::string& window_label,
                                                 const std::string& provider_id, const std::string& api_key);
Result<void> change_post_process_model_setting(const shell::AppHandle& app, const std::string& provider_id,
                                               const std::string& model);
Result<void> set_post_process_provider(const shell::AppHandle& app, const std::string& provider_id);
Result<std::vector<std::string>> fetch_post_process_models(const shell::AppHandle& app,
                                                           const std::string& provider_id);

// The id is "prompt_<milliseconds since the epoch>", moved on by one
// millisecond while a prompt already has it.
Result<brindlow::settings::LLMPrompt> add_post_process_prompt(const shell::AppHandle& app, const Clock& clock,
                                                    const std::string& name, const std::string& prompt);
Result<void> update_post_process_prompt(const shell::AppHandle& app, const std::string& id, const std::string& name,
                                        const std::string& prompt);
Result<void> delete_post_process_prompt(const shell::AppHandle& app, const std::string& id);
Result<void> set_post_process_selected_prompt(const shell::AppHandle& app, const std::string& id);

Result<brindlow::settings::PostProcessAction> add_post_process_action(const shell::AppHandle& app, std::uint8_t key,
                                                            const std::string& name, const std::string& prompt,
                                                            const std::optional<std::string>& model,
                                                            const std::optional<std::string>& provider_id);
Result<void> update_post_process_action(const shell::AppHandle& app, std::uint8_t key, const std::string& name,
                                        const std::string& prompt, const std::optional<std::string>& model,
                                        const std::optional<std::string>& provider_id);
Result<void> delete_post_process_action(const shell::AppHandle& app, std::uint8_t key);

Result<brindlow::settings::SavedProcessingModel> add_saved_processing_model(const shell::AppHandle& app,
                                                                  const std::string& provider_id,
                                                                  const std::string& model_id,
                                                                  const std::string& label);
Result<void> delete_saved_processing_model(const shell::AppHandle& app, const std::string& id);

}  // namespace brindlow::commands::post_processing
