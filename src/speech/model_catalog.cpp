/*
 * Turns the catalogue's JSON text into a map of `ModelInfo` records keyed by id.
 * `load_model_catalog` chains the two halves: `read_catalog_json` picks the text, then
 * `parse_catalog` has the record tables fill raw entries and works out for each one the members
 * the JSON does not give directly, its URL and languages. Errors travel back as `Result` values,
 * and one bad entry fails the whole catalogue. Apart from constants and the record tables, nothing
 * is kept between calls.
 */
#include "speech/model_catalog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/debug_text.h"
#include "common/log.h"
#include "common/os_error.h"
#include "common/read_all.h"
#include "common/unicode.h"
#include "settings/builtin_post_process.h"

namespace brindlow::speech {
namespace {

const logging::Logger LOG("brindlow_app_lib::managers::model_catalog");

// The built-in model's text in the catalogue speaks of the cloud service; a
// build without one (its host a placeholder) says what the model is there
// instead.
constexpr std::string_view CLOUD_BUILD_DESCRIPTION =
    "Experimental local fallback using the shared Parakeet V3 runtime. Brindlow Cloud is the production default for quality and speed.";
constexpr std::string_view LOCAL_BUILD_DESCRIPTION =
    "Speech recognition on this computer with the shared Parakeet V3 runtime: the recordings never leave it.";

// The file name is joined to the models folder and, with suffixes, to the
// runtime cache; later operations delete what those paths name, so it must
// be one ordinary path component.
bool is_safe_filename(std::string_view name) {
  // "." and ".." hold no slash, so the search below would let them through.
  if (name.empty() || name == "." || name == "..") return false;
  // A NUL would cut the name short once the path is passed on as a C string: "a", NUL, "b" would
  // open "a".
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// With base "base", the path "//x/y.bin" gives "base/x/y.bin". A base that already ends in "/"
// keeps it, giving "base//x/y.bin".
std::string asset_url(std::string_view base_url, std::string_view asset_path) {
  while (!asset_path.empty() && asset_path.front() == '/') asset_path.remove_prefix(1);
  std::string url(base_url);
  url += '/';
  url += asset_path;
  return url;
}

Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return err(os_error_message(errno));
  std::string text;
  // The outcome is held until the descriptor is closed, so neither error return below leaks it.
  const int failed = read_all(fd, text);
  ::close(fd);
  if (failed != 0) return err(os_error_message(failed));
  // Bytes that are not UTF-8 count as a failed read, which sends `read_catalog_json` to the
  // built-in copy.
  if (!unicode::is_valid_utf8(text)) return err("stream did not contain valid UTF-8");
  return text;
}

}  // namespace

const json::Record<RawModelCatalogEntry>& RawModelCatalogEntry::json_record() {
  using E = RawModelCatalogEntry;
  // Built on the first call and shared by later ones. The `_in` forms reach through `model` to a
  // member of `ModelInfo`, so the JSON stays flat while the struct is nested.
  static const json::Record<E> RECORD("RawModelCatalogEntry", {
      json::required_in("id", &E::model, &ModelInfo::id),
      json::required_in("name", &E::model, &ModelInfo::name),
      json::required_in("description", &E::model, &ModelInfo::description),
      json::required_in("filename", &E::model, &ModelInfo::filename),
      json::optional("asset_path", &E::asset_path),
      json::optional_in("expected_etag", &E::model, &ModelInfo::expected_etag),
      json::optional_in("expected_sha256", &E::model, &ModelInfo::expected_sha256),
      json::required_in("size_mb", &E::model, &ModelInfo::size_mb),
      json::required_in("is_directory", &E::model, &ModelInfo::is_directory),
      json::required_in("engine_type", &E::model, &ModelInfo::engine_type),
      json::required_in("accuracy_score", &E::model, &ModelInfo::accuracy_score),
      json::required_in("speed_score", &E::model, &ModelInfo::speed_score),
      json::required_in("supports_translation", &E::model, &ModelInfo::supports_translation),
      json::required_in("is_recommended", &E::model, &ModelInfo::is_recommended),
      json::optional("supported_languages", &E::supported_languages),
      json::optional("supported_languages_ref", &E::supported_languages_ref),
      json::defaulted_in("is_custom", &E::model, &ModelInfo::is_custom, false),
  });
  return RECORD;
}

const json::Record<RawModelCatalog>& RawModelCatalog::json_record() {
  using C = RawModelCatalog;
  static const json::Record<C> RECORD("RawModelCatalog", {
      json::required("version", &C::version),
      json::required("language_sets", &C::language_sets),
      json::required("models", &C::models),
  });
  return RECORD;
}

Result<std::string> read_catalog_json(const AppPaths& paths) {
  auto path = resolve_resource_path(paths, MODEL_CATALOG_RESOURCE);
  if (path.is_err()) return err("Failed to resolve model catalog resource: " + path.error());
  auto text = read_utf8_file(*path);
  // Only reading is judged here. A file that is valid UTF-8 but broken JSON is returned as it is
  // and fails later in `parse_catalog`, with no fallback.
  if (text.is_ok()) return text;
  LOG.warn("Failed to read model catalog at {}: {}. Falling back to bundled catalog.", path->string(),
           text.error());
  return std::string(BUILTIN_MODEL_CATALOG_JSON);
}

Result<std::vector<std::string>> resolve_supported_languages(const RawModelCatalogEntry& entry,
                                                             const LanguageSets& language_sets) {
  // Presence counts, not length: an empty list beside a reference is still refused, while an empty
  // list alone gives the same result as naming neither.
  if (entry.supported_languages && entry.supported_languages_ref) {
    return err("Model '" + entry.model.id +
               "' must define either supported_languages or supported_languages_ref, not both");
  }
  if (entry.supported_languages) return *entry.supported_languages;
  if (entry.supported_languages_ref) {
    auto it = language_sets.find(*entry.supported_languages_ref);
    if (it == language_sets.end()) {
      return err("Unknown language set '" + *entry.supported_languages_ref + "' for model '" + entry.model.id + "'");
    }
    // Copied, not moved, because several models may name the same set.
    return it->second;
  }
  return std::vector<std::string>{};
}

Result<ModelMap> parse_catalog(std::string_view text, std::string_view model_asset_base_url) {
  auto raw = json::from_text<RawModelCatalog>(text);
  if (raw.is_err()) return err("Failed to parse model catalog JSON: " + raw.error());
  // Checked after the whole text has been read into the records, so another version with a
  // different layout may fail as a parse error first.
  if (raw->version != 1) return err("Unsupported model catalog version: " + std::to_string(raw->version));

  ModelMap models;
  for (auto& entry : raw->models) {
    auto languages = resolve_supported_languages(entry, raw->language_sets);
    BRINDLOW_TRY(languages);

    std::optional<std::string> url;
    if (entry.asset_path) {
      // A custom model that has an asset path gets a URL too. One without keeps an empty `url`,
      // and `download_model` then refuses it.
      url = asset_url(model_asset_base_url, *entry.asset_path);
    } else if (!entry.model.is_custom) {
      return err("Model '" + entry.model.id + "' is missing an asset_path");
    }

    if (!is_safe_filename(entry.model.filename)) {
      return err("Model '" + entry.model.id + "' has an unsafe filename: " + debug_quoted(entry.model.filename));
    }

    // `entry.model` must not be read after this move; the checks above still need its id for their
    // messages.
    ModelInfo info = std::move(entry.model);
    // Only the exact text is swapped, so a description edited in the resource file is shown as
    // written.
    if (settings::cloud_host_is_placeholder() && info.description == CLOUD_BUILD_DESCRIPTION) {
      info.description = LOCAL_BUILD_DESCRIPTION;
    }
    info.url = std::move(url);
    info.supported_languages = std::move(*languages);
    // Copied first because `info` is moved into the map, and `info.id` could be empty by the time
    // the duplicate message needs it.
    const std::string id = info.id;
    if (!models.emplace(id, std::move(info)).second) {
      return err("Duplicate model id found in catalog: " + id);
    }
  }
  return models;
}

Result<ModelMap> load_model_catalog(const AppPaths& paths, std::string_view model_asset_base_url) {
  auto text = read_catalog_json(paths);
  BRINDLOW_TRY(text);
  return parse_catalog(*text, model_asset_base_url);
}

}  // namespace brindlow::speech
