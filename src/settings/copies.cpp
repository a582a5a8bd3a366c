#include "settings/copies.h"

#include "common/json/codec.h"
#include "common/text/unicode.h"
#include "security/secret_store.h"
#include "settings/persistence.h"

namespace brindlow::settings {
namespace {

void mask(TextMap& keys) {
  for (auto& [id, key] : keys) {
    if (!text::trim_white_space(key).empty()) key = security::CONFIGURED_PLACEHOLDER;
  }
}

void blank(TextMap& keys) {
  for (auto& [id, key] : keys) key.clear();
}

}  // namespace

AppSettings public_view(AppSettings settings) {
  mask(settings.post_process_api_keys);
  mask(settings.cloud_transcription_api_keys);
  return settings;
}

AppSettings export_copy(AppSettings settings) {
  settings.external_script_path.reset();
  blank(settings.post_process_api_keys);
  blank(settings.cloud_transcription_api_keys);
  return settings;
}

Result<std::string> settings_to_pretty_json(const AppSettings& settings) { return json::to_pretty(settings); }

Result<AppSettings> settings_from_file_text(std::string_view text) { return json::from_text<AppSettings>(text); }

void respond_with_settings(shell::CommandReply& reply, const Result<AppSettings>& result) {
  if (!result) {
    reply.reject(result.error());
    return;
  }
  reply.resolve(json::to_compact(public_view(*result)));
}

AppSettings get_public_settings(SettingsStore& store) { return public_view(store.get_settings()); }

}  // namespace brindlow::settings
