/*
 * Writes diagnostic files to a path the user chose. Both exports resolve the path first, gather
 * their content, and log success only after the writer has returned without an error. The JSON
 * export formats the snapshot itself, while the package export passes its parts on to a writer
 * that builds the archive.
 */
#include "lib/diagnostics_export_commands.h"

#include "common/json/codec.h"
#include "common/logging/log.h"
#include "lib/runtime_diagnostics.h"
#include "commands/settings/settings_file.h"
#include "runtime/diagnostics.h"
#include "runtime/support_package.h"
#include "settings/copies.h"
#include "settings/persistence.h"

namespace brindlow::lib {
namespace {

const logging::Logger LOG("brindlow_app_lib::commands");

}  // namespace

Result<void> export_runtime_diagnostics(const shell::AppHandle& app, const AppPaths& paths, const std::string& path) {
  auto target = runtime::validate_user_json_path(paths, path, runtime::JsonPathUse::Write, "diagnostics export");
  if (!target) return err(target.error());
  // The text writer has no failure of its own: non-finite floats are
  // written as null.
  const std::string text = json::to_pretty(collect_runtime_diagnostics(app));
  // Only a failed write gets this prefix; a refused path returns the check's own message.
  if (auto written = runtime::replace_user_file(*target, text); written.is_err()) {
    return err("Failed to write diagnostics file: " + written.error());
  }
  LOG.info("Runtime diagnostics exported to {}", target->string());
  return ok();
}

Result<void> export_support_package(const shell::AppHandle& app, const AppPaths& paths, const std::string& path,
                                    const std::string& support_report) {
  auto target =
      runtime::validate_user_json_path(paths, path, runtime::JsonPathUse::Write, "support package export", "zip");
  if (!target) return err(target.error());
  // An empty handle gets the same answer as an unregistered store: the missing-store message,
  // before the snapshot is taken.
  auto store = app ? app.try_state<settings::SettingsStore>() : nullptr;
  if (!store) return err(commands::settings_record::SETTINGS_STORE_MISSING_MESSAGE);
  runtime::SupportPackageParts parts;
  parts.diagnostics_json = json::to_pretty(collect_runtime_diagnostics(app));
  parts.support_report = support_report;
  // The callback holds the local `store` by reference, so it may be called only until this
  // function returns.
  parts.public_settings_json = [&store] { return settings::settings_to_pretty_json(settings::get_public_settings(*store)); };
  BRINDLOW_TRY(runtime::write_support_package(*target, paths, parts));
  LOG.info("Support package exported to {}", target->string());
  return ok();
}

}  // namespace brindlow::lib
