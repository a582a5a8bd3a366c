// The account token and start-up initialisation, runtime diagnostics and the
// support package, voice feedback, application context and machine profile, and
// the speech models.
#include "lib/command_catalogue_rows.h"
#include "managers/model.h"
#include "runtime/app_context.h"
#include "runtime/diagnostics_snapshot.h"
#include "runtime/voice_feedback.h"
#include "settings/adaptive.h"

namespace brindlow::lib::catalogue_rows {

// The rows keep the order these commands have in command_table(). export_commands compares a name
// only with the row its cursor stands on, so a row moved out of place makes it throw for a command
// without a declaration.
void describe_account_diagnostics_model_commands(CatalogueBuilder& b) {
  // The null sits inside the success, so the front end can tell "no token" from a failed load.
  b.sync_command("load_secure_auth_token", {}, fallible(nullable(text())));
  b.sync_command("store_secure_auth_token", {{"token", text()}}, fallible(unit_type()));
  b.async_command("get_available_models", {}, fallible(list_of(b.ref(managers::model_info_type()))));
  b.async_command("get_model_info", {{"model_id", text()}}, fallible(nullable(b.ref(managers::model_info_type()))));
  b.async_command("download_model", {{"model_id", text()}}, fallible(unit_type()));
  b.async_command("delete_model", {{"model_id", text()}}, fallible(unit_type()));
  b.async_command("cancel_download", {{"model_id", text()}}, fallible(unit_type()));
  b.async_command("set_active_model", {{"model_id", text()}}, fallible(unit_type()));
  // A success here carries a text, not null, unlike the status in the next row, so callers cannot
  // test for null to learn that no model is set.
  b.async_command("get_current_model", {}, fallible(text()));
  b.async_command("get_transcription_model_status", {}, fallible(nullable(text())));
  b.async_command("is_model_loading", {}, fallible(primitive(K::Bool)));
  b.async_command("has_any_models_available", {}, fallible(primitive(K::Bool)));
  b.async_command("has_any_models_or_downloads", {}, fallible(primitive(K::Bool)));
}

}  // namespace brindlow::lib::catalogue_rows
