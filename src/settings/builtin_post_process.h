#pragma once
// The built-in post-processing configuration: the one cloud provider, its
// default model, the known cloud models, the default key and model maps, the
// two prompts, the five numbered actions and the action prompts that earlier
// versions shipped. Every function builds a new value (callers own it),
// touches no shared state and may run on any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/post_processing.h"

namespace brindlow::settings {

inline constexpr std::string_view BRINDLOW_CLOUD_PROVIDER_ID = "brindlow-cloud";
inline constexpr std::string_view DEFAULT_CLOUD_LLM_MODEL = "llama-3.3-70b-versatile";
// A model earlier versions stored for the cloud provider; replaced on read.
inline constexpr std::string_view OUTDATED_CLOUD_LLM_MODEL = "llama-3.1-8b-instant";

// The host of the cloud service, fixed when building (BRINDLOW_CLOUD_HOST).
std::string_view cloud_api_host();
// True for a reserved name that never resolves ("invalid" or under it): a
// build with such a cloud host can neither sign in nor reach the service.
bool is_placeholder_host(std::string_view host);
bool cloud_host_is_placeholder();
// "https://<host>/llm/v1".
std::string cloud_llm_base_url();

// Exactly one provider, "brindlow-cloud".
std::vector<PostProcessProvider> default_post_process_providers();
// One entry per built-in provider: its id with the empty text.
TextMap default_post_process_api_keys();
// One entry per built-in provider: its id with `default_model_for_provider`.
TextMap default_post_process_models();
// "default_improve_transcriptions" and "dev_clean_llm_prompt", in that order.
std::vector<LLMPrompt> default_post_process_prompts();
// Keys 1 to 5, without model or provider.
std::vector<PostProcessAction> default_post_process_actions();

// "llama-3.3-70b-versatile" for "brindlow-cloud"; empty for any other id.
std::string default_model_for_provider(std::string_view provider_id);
// The cloud provider's models offered when its own listing fails or is empty.
std::vector<std::string> known_brindlow_cloud_models();

// Prompts shipped by earlier versions for the built-in action `key` (1 to 5;
// empty for any other key). A stored action still holding one of them is
// upgraded to the current prompt. The views point at static texts.
std::span<const std::string_view> earlier_action_prompts(std::uint8_t key);

}  // namespace brindlow::settings
