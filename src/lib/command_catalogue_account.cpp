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

void describe_account_diagnostics_model_commands(CatalogueBuilder& b) {
  b.sync_command("load_secure_auth_token", {}, fallible(nullable(text())));
  b.sync_command("store_secure_auth_token", {{"token", text()}}, fallible(unit_type()));
  b.sync_command("check_apple_intelligence_available", {}, plain(primitive(K::Bool)),
                 " Check if Apple Intelligence is available on this device.\n"
                 " Called by the frontend when the user selects Apple Intelligence provider.");
  b.sync_command("initialize_input_simulator", {}, fallible(unit_type()));
  b.sync_command("initialize_shortcuts", {}, fallible(unit_type()),
                 " Initialize keyboard shortcuts.\n"
                 " On macOS, this should be called after accessibility permissions are granted.\n"
                 " This is idempotent - calling it multiple times is safe.");
  b.sync_command("get_runtime_diagnostics", {}, fallible(b.ref(runtime::runtime_diagnostics_type())));
  b.sync_command("export_runtime_diagnostics", {{"path", text()}}, fallible(unit_type()));
  b.sync_command("export_support_package", {{"path", text()}, {"support_report", text()}}, fallible(unit_type()));
  b.sync_command("submit_voice_feedback_command", {{"input", b.ref(runtime::voice_feedback_input_type())}},
                 fallible(b.ref(runtime::voice_feedback_entry_type())));
  b.sync_command("list_voice_feedback_command", {{"limit", nullable(primitive(K::Usize))}},
                 fallible(list_of(b.ref(runtime::voice_feedback_entry_type()))));
  b.sync_command("summarize_voice_feedback_command", {{"limit", nullable(primitive(K::Usize))}},
                 fallible(b.ref(runtime::voice_feedback_summary_type())));
  b.sync_command("get_current_app_context", {}, fallible(b.ref(runtime::app_transcription_context_type())));
  b.sync_command("get_adaptive_runtime_profile", {},
                 fallible(nullable(b.ref(settings::adaptive_machine_profile_type()))));
  b.async_command("get_available_models", {}, fallible(list_of(b.ref(managers::model_info_type()))));
  b.async_command("get_model_info", {{"model_id", text()}}, fallible(nullable(b.ref(managers::model_info_type()))));
  b.async_command("download_model", {{"model_id", text()}}, fallible(unit_type()));
  b.async_command("delete_model", {{"model_id", text()}}, fallible(unit_type()));
  b.async_command("cancel_download", {{"model_id", text()}}, fallible(unit_type()));
  b.async_command("set_active_model", {{"model_id", text()}}, fallible(unit_type()));
  b.async_command("get_current_model", {}, fallible(text()));
  b.async_command("get_transcription_model_status", {}, fallible(nullable(text())));
  b.async_command("is_model_loading", {}, fallible(primitive(K::Bool)));
  b.async_command("has_any_models_available", {}, fallible(primitive(K::Bool)));
  b.async_command("has_any_models_or_downloads", {}, fallible(primitive(K::Bool)));
}

}  // namespace brindlow::lib::catalogue_rows
