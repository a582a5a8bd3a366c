#pragma once
// Records that configure language-model post-processing. All four are plain
// values: they check nothing about their ids or keys (duplicates, dangling
// provider ids and keys outside 1..9 are kept as read); the commands that add
// entries enforce uniqueness.
//
// JSON: an object of every field in declaration order (absent optional
// values as null), or on reading an array of the field values by position.
// Optional fields are also optional at the end of the array form, which is
// why they are declared as defaulted rather than positional: a provider
// array needs 3 to 6 elements, a prompt exactly 3, an action 4 to 6 (its
// third element being `description`), a saved model exactly 4.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/json/record.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::settings {

// Text keyed by text: the API-key and model maps. Member order when written
// is the map's (sorted here), which nothing relies on.
using TextMap = std::map<std::string, std::string>;

// A language-model service post-processing can call.
struct PostProcessProvider {
  std::string id;
  std::string label;
  // Chat requests go to "<base_url>/chat/completions" with trailing "/"
  // removed; only the provider "custom" may have it changed.
  std::string base_url;
  // Shown to the front end; nothing in the core consults it.
  bool allow_base_url_edit = false;
  std::optional<std::string> models_endpoint;
  bool supports_structured_output = false;

  static const json::Record<PostProcessProvider>& json_record();
  bool operator==(const PostProcessProvider&) const = default;
};

// A named prompt of the standard post-processing step; "${output}" inside
// `prompt` stands for the transcript.
struct LLMPrompt {
  std::string id;
  std::string name;
  std::string prompt;

  static const json::Record<LLMPrompt>& json_record();
  bool operator==(const LLMPrompt&) const = default;
};

// A numbered action the user applies to one dictation. `key` 1..9 gets a
// per-recording shortcut; other keys are kept but get none.
struct PostProcessAction {
  std::uint8_t key = 0;
  std::string name;
  std::optional<std::string> description;
  std::string prompt;
  // Nothing (or blank) means the model stored for the provider used.
  std::optional<std::string> model;
  // Nothing, or an id naming no provider, means the active provider.
  std::optional<std::string> provider_id;

  static const json::Record<PostProcessAction>& json_record();
  bool operator==(const PostProcessAction&) const = default;
};

// A provider-and-model pair the user saved; `id` is "<provider>:<model>".
struct SavedProcessingModel {
  std::string id;
  std::string provider_id;
  std::string model_id;
  std::string label;

  static const json::Record<SavedProcessingModel>& json_record();
  bool operator==(const SavedProcessingModel&) const = default;
};

// Descriptions for the front-end catalogue.
const catalogue::NamedType& post_process_provider_type();
const catalogue::NamedType& llm_prompt_type();
const catalogue::NamedType& post_process_action_type();
const catalogue::NamedType& saved_processing_model_type();

}  // namespace brindlow::settings
