// bench-libs: brindlow_lib
// Command dispatch: the name match alone, match plus decoding of a small
// command with a trivial body (the body's own cost is not the dispatcher's),
// and a registered command answering a ten-field record, written through the
// record codec.
#include <benchmark/benchmark.h>

#include "lib/command_registry.h"
#include "lib/invoke_handler.h"
#include "lib/startup_warmup.h"
#include "shell/fake/fake_shell.h"

namespace brindlow::lib {
namespace {

// Names shaped like the registry's: many share a length, several a prefix.
std::vector<CommandEntry> registry_like() {
  static const char* REAL[] = {
      "change_binding", "reset_binding", "change_ptt_setting", "change_audio_feedback_setting",
      "change_audio_feedback_volume_setting", "change_sound_theme_setting", "change_start_hidden_setting",
      "change_autostart_setting", "get_app_dir_path", "get_app_settings", "get_default_settings",
      "get_log_dir_path", "set_log_level", "open_log_dir", "cancel_operation", "toggle_pause", "is_recording",
      "get_history_entries", "get_history_entries_paginated", "delete_history_entry", "get_notes", "create_note",
      "update_note", "delete_note", "get_meetings", "create_meeting", "update_meeting", "delete_meeting",
      "get_dictionary", "add_dictionary_entry", "remove_dictionary_entry", "clear_dictionary", "is_laptop",
      "get_secure_auth_token", "set_secure_auth_token", "clear_secure_auth_token", "check_ollama_status",
      "stop_llama_server", "get_available_models", "get_model_info", "download_model", "delete_model"};
  std::vector<CommandEntry> commands;
  for (const char* name : REAL) {
    commands.push_back(command(name, CommandMode::Sync, [](std::string id) { return id.size(); },
                               arg<std::string>("id")));
  }
  // Fill up to the registry's size with names of the same shapes.
  for (int i = 0; commands.size() < 205; ++i) {
    commands.push_back(command("change_generated_" + std::to_string(i) + "_setting", CommandMode::Sync,
                               [](bool enabled) { return enabled; }, arg<bool>("enabled")));
  }
  return commands;
}

struct Fixture {
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  AsyncRuntime runtime{AsyncRuntime::Options{1, 1}};
  CommandDispatcher dispatcher{shell::AppHandle(fake), &runtime, registry_like()};
};

void BM_NameMatch(benchmark::State& state) {
  Fixture f;
  const std::string_view names[] = {"get_secure_auth_token", "change_audio_feedback_volume_setting",
                                    "get_secure_auth_tokeN", "no_such_command"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.dispatcher.find(names[i++ & 3]));
  }
}
BENCHMARK(BM_NameMatch);

void BM_DispatchSmallCommand(benchmark::State& state) {
  Fixture f;
  const nlohmann::json payload = {{"id", "transcribe"}};
  std::size_t answered = 0;
  for (auto _ : state) {
    shell::CommandCall call;
    call.name = "reset_binding";
    call.payload = payload;
    call.window_label = "main";
    call.reply = shell::CommandReply([&answered](shell::CommandAnswer) { ++answered; });
    benchmark::DoNotOptimize(f.dispatcher.invoke_handler(std::move(call)));
  }
  benchmark::DoNotOptimize(answered);
}
BENCHMARK(BM_DispatchSmallCommand);

void BM_DispatchRecordAnswer(benchmark::State& state) {
  auto fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app(fake);
  StartupWarmupStatus status;
  status.phase = StartupWarmupPhase::Preparing;
  status.reason = StartupWarmupReason::PreparingModel;
  status.microphone_checked = status.microphone_ready = true;
  status.blocking_reason = "PREPARING_MODEL";
  status.message = "Loading Parakeet V3";
  status.updated_at_ms = 1765790000000;
  app.manage(std::make_shared<StartupWarmupState>(status));
  AsyncRuntime runtime{AsyncRuntime::Options{1, 1}};
  CommandDispatcher dispatcher(app, &runtime, registered_commands(AppPaths{}));
  std::size_t bytes = 0;
  for (auto _ : state) {
    shell::CommandCall call;
    call.name = "get_startup_warmup_status";
    call.window_label = "main";
    call.reply = shell::CommandReply([&bytes](shell::CommandAnswer answer) { bytes += answer.json_text.size(); });
    benchmark::DoNotOptimize(dispatcher.invoke_handler(std::move(call)));
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_DispatchRecordAnswer);

}  // namespace
}  // namespace brindlow::lib
