// The weekly report, voice snippets, per-application context, the account
// sign-in storage and browser sign-in start, the laptop check and the local
// language-model servers.
#include "commands/report/weekly_report.h"
#include "lib/command_catalogue_rows.h"
#include "llm/llama_server.h"
#include "llm/ollama.h"
#include "runtime/app_context.h"
#include "runtime/app_context_category.h"
#include "settings/audio.h"

namespace brindlow::lib::catalogue_rows {

// Appends the rows for voice snippets, stored sign-in values, the laptop check, browser sign-in
// and the local model servers. The builder adds them to its list in call order and registers each
// named type when `b.ref` first meets it; the commands themselves are not run. Synchronous rows
// come first and the server rows, all asynchronous, come last.
void describe_report_app_and_server_commands(CatalogueBuilder& b) {
  // The one row here with a `plain` result instead of a `fallible` one, so it describes no failure
  // to the caller.
  b.sync_command("get_voice_snippets", {}, plain(list_of(b.ref(settings::voice_snippet_type()))));
  // The arguments carry no id, while removing and updating ask for one; the result is therefore
  // the whole snippet type and not `unit_type()`.
  b.sync_command("add_voice_snippet", {{"trigger", text()}, {"expansion", text()}},
                 fallible(b.ref(settings::voice_snippet_type())));
  b.sync_command("remove_voice_snippet", {{"id", text()}}, fallible(unit_type()));
  b.sync_command("update_voice_snippet", {{"id", text()}, {"trigger", text()}, {"expansion", text()}},
                 fallible(unit_type()));
  b.sync_command("sync_workspace_voice_snippets", {{"snippets", list_of(b.ref(settings::voice_snippet_type()))}},
                 fallible(unit_type()));
  // Two wrappers give three outcomes: a string, null, or a failure. Dropping `nullable` would
  // leave the null case undescribed.
  b.sync_command("get_secure_auth_token", {}, fallible(nullable(text())));
  b.sync_command("set_secure_auth_token", {{"token", text()}}, fallible(unit_type()));
  b.sync_command("clear_secure_auth_token", {}, fallible(unit_type()));
  b.sync_command("get_secure_auth_session", {}, fallible(nullable(text())));
  // Described as plain text, so the catalogue says nothing about the structure inside the string
  // and registers no type for it.
  b.sync_command("set_secure_auth_session", {{"session_json", text()}}, fallible(unit_type()));
  b.sync_command("clear_secure_auth_session", {}, fallible(unit_type()));
  b.sync_command("is_laptop", {}, fallible(primitive(K::Bool)),
                 " Checks if the Mac is a laptop by detecting battery presence\n"
                 "\n"
                 " This uses pmset to check for battery information.\n"
                 " Returns true if a battery is detected (laptop), false otherwise (desktop)");
  b.sync_command("start_browser_auth", {}, fallible(text()),
                 " Called by the frontend just before opening the browser for OAuth login.\n"
                 " Records that a login flow is in progress and returns the one-time `state`\n"
                 " that must come back on the deep-link callback. Without this, any app or URL\n"
                 " can hijack the session via a crafted `brindlow://auth-callback?token=...`\n"
                 " link (deep-link CSRF).");
  // From here on each row uses `async_command`, which differs from `sync_command` only in the flag
  // it passes to `add`.
  b.async_command("check_ollama_status", {}, fallible(b.ref(llm::ollama::ollama_status_type())));
  b.async_command("start_ollama_serve", {}, fallible(unit_type()),
                  " Spawn `ollama serve` detached. Searches common install paths on Windows\n"
                  " in case ollama is not in PATH.");
  // The result carries no value, so the progress named in the text below has no place in the row's
  // types; the events are mentioned only in the documentation.
  b.async_command("pull_ollama_model", {{"model", text()}}, fallible(unit_type()),
                  " Pull an Ollama model, emitting `ollama-pull-progress` events so the\n"
                  " frontend can show a live progress bar.\n"
                  " Emits `ollama-pull-done` when complete or `ollama-pull-error` on failure.");
  b.async_command("warmup_ollama_model", {{"model", text()}}, fallible(unit_type()),
                  " Pre-load a model into Ollama's memory so the first real request is instant.\n"
                  " Sends a tiny dummy chat completion with `keep_alive: -1` so the model\n"
                  " stays loaded indefinitely after warmup.\n"
                  " Fire-and-forget from the frontend — errors are silently ignored.");
  b.async_command("setup_llama_server", {}, fallible(unit_type()),
                  " Full setup: download binary + model (if needed) then start the server.\n"
                  " Emits `llm-setup-progress` events so the frontend can show a progress bar.\n"
                  " Idempotent — safe to call on every \"Activer\" click.");
  b.async_command("check_llama_server_status", {}, fallible(b.ref(llm::llama_server::llama_server_status_type())),
                  " Lightweight status check — no side effects.");
  b.async_command("stop_llama_server", {}, fallible(unit_type()),
                  " Stop the server (called when \"Clean for LLM\" is disabled or app exits).");
}

}  // namespace brindlow::lib::catalogue_rows
