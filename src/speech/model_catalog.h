#pragma once
// The catalogue of speech models the application can install: read from the
// resource file "resources/model_catalog.json", or from the copy built into
// the program when that file cannot be read, then validated into
// `ModelInfo` records. Read once, by `ModelManager::create`.
//
// All functions are pure apart from the file read and its warning, and may be
// called from any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_paths.h"
#include "common/json/json.h"
#include "common/result.h"
#include "speech/model.h"

namespace brindlow::speech {

inline constexpr std::string_view MODEL_CATALOG_RESOURCE = "resources/model_catalog.json";

// The catalogue the program carries: the bytes of the resource file, built
// in at build time (cmake/EmbedAssets.cmake, brindlow_embed_text).
extern const std::string_view BUILTIN_MODEL_CATALOG_JSON;

// An entry as the file gives it: the model's own members, read straight
// into `model`, and where its URL and languages come from. The URL, the
// languages and the download state of `model` are left for parse_catalog.
struct RawModelCatalogEntry {
  ModelInfo model;
  std::optional<std::string> asset_path;
  std::optional<std::vector<std::string>> supported_languages;
  std::optional<std::string> supported_languages_ref;

  static const json::Record<RawModelCatalogEntry>& json_record();
};

// A set name given twice keeps the later list.
using LanguageSets = std::map<std::string, std::vector<std::string>>;

struct RawModelCatalog {
  std::uint32_t version = 0;
  LanguageSets language_sets;
  std::vector<RawModelCatalogEntry> models;

  static const json::Record<RawModelCatalog>& json_record();
};

// The catalogue text: the resource file when it reads as UTF-8 text, else the
// built-in copy with the warning "Failed to read model catalog at {path}:
// {error}. Falling back to bundled catalog.". Fails only when the resource
// path cannot be resolved: "Failed to resolve model catalog resource: {error}".
Result<std::string> read_catalog_json(const AppPaths& paths);

// The entry's languages: its own list, or a copy of the named set, or none.
// Errors: "Model '{id}' must define either supported_languages or
// supported_languages_ref, not both", "Unknown language set '{ref}' for
// model '{id}'".
Result<std::vector<std::string>> resolve_supported_languages(const RawModelCatalogEntry& entry,
                                                             const LanguageSets& language_sets);

// Validates the catalogue into a map by id; the first failure ends it:
//   "Failed to parse model catalog JSON: {reader's message}"
//   "Unsupported model catalog version: {version}"
//   the language errors above
//   "Model '{id}' is missing an asset_path"
//   "Model '{id}' has an unsafe filename: {quoted filename}" (empty, ".",
//     "..", or holding "/" or NUL: the name is joined to the models folder)
//   "Duplicate model id found in catalog: {id}"
// `url` is the base URL, "/", and the asset path without leading slashes;
// the base URL is used as given.
Result<ModelMap> parse_catalog(std::string_view text, std::string_view model_asset_base_url);

}  // namespace brindlow::speech
