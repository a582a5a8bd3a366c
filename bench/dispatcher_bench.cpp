// bench-libs: brindlow_app
// Command dispatch: the name match alone, match plus decoding of a small
// command with a trivial body (the body's own cost is not the dispatcher's),
// and a registered command answering a ten-field record, written through the
// record codec. With every row of the command table registered: the name
// match in the most crowded length bucket (hit on its last name, and a miss
// of the same length) beside one std::hash of the same name as reference.
// Target: both matches under 100 ns.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>

#include "app/command_registry.h"
#include "command_kit/command_table.h"
#include "command_kit/invoke_handler.h"
#include "startup/startup_warmup.h"
#include "shell/fake/fake_shell.h"

namespace brindlow::app {
namespace {

// Names shaped like the registry's: many share a length, several a prefix.
std::vector<command_kit::CommandEntry> registry_like() {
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
  std::vector<command_kit::CommandEntry> commands;
  for (const char* name : REAL) {
    commands.push_back(command_kit::command(name, command_kit::CommandMode::Sync, [](std::string id) { return id.size(); },
                               command_kit::arg<std::string>("id")));
  }
  // Fill up to the registry's size with names of the same shapes.
  for (int i = 0; commands.size() < 205; ++i) {
    commands.push_back(command_kit::command("change_generated_" + std::to_string(i) + "_setting", command_kit::CommandMode::Sync,
                               [](bool enabled) { return enabled; }, command_kit::arg<bool>("enabled")));
  }
  return commands;
}

struct Fixture {
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  AsyncRuntime runtime{AsyncRuntime::Options{1, 1}};
  command_kit::CommandDispatcher dispatcher{shell::AppHandle(fake), &runtime, registry_like()};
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
  startup::StartupWarmupStatus status;
  status.phase = startup::StartupWarmupPhase::Preparing;
  status.reason = startup::StartupWarmupReason::PreparingModel;
  status.microphone_checked = status.microphone_ready = true;
  status.blocking_reason = "PREPARING_MODEL";
  status.message = "Loading Parakeet V3";
  status.updated_at_ms = 1765790000000;
  app.manage(std::make_shared<startup::StartupWarmupState>(status));
  AsyncRuntime runtime{AsyncRuntime::Options{1, 1}};
  command_kit::CommandDispatcher dispatcher(app, &runtime, registered_commands(AppPaths{}));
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

// One trivial body per table row, so every bucket is as full as it will be.
std::vector<command_kit::CommandEntry> every_row() {
  std::vector<command_kit::CommandEntry> commands;
  for (const auto& row : command_table()) {
    commands.push_back(command_kit::command(std::string(row.name), row.mode, [] {}));
  }
  return commands;
}

// The length shared by most names, and the last of them in table order
// (the dispatcher scans a bucket in registration order).
struct CrowdedBucket {
  std::string last;
  std::string missing;
  std::size_t size = 0;
};
CrowdedBucket crowded_bucket() {
  std::map<std::size_t, std::vector<std::string_view>> by_length;
  for (const auto& row : command_table()) by_length[row.name.size()].push_back(row.name);
  CrowdedBucket worst;
  for (const auto& [length, names] : by_length) {
    if (names.size() <= worst.size) continue;
    worst.size = names.size();
    worst.last = std::string(names.back());
    // Same length, differs only in the last byte: every candidate is compared.
    worst.missing = worst.last;
    worst.missing.back() = worst.missing.back() == 'z' ? 'y' : 'z';
  }
  return worst;
}

struct FullTable {
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  AsyncRuntime runtime{AsyncRuntime::Options{1, 1}};
  command_kit::CommandDispatcher dispatcher{shell::AppHandle(fake), &runtime, every_row()};
  CrowdedBucket bucket = crowded_bucket();
};

void BM_FullTableWorstBucketHit(benchmark::State& state) {
  FullTable f;
  std::string_view name = f.bucket.last;
  for (auto _ : state) {
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(f.dispatcher.find(name));
  }
  state.counters["bucket_names"] = static_cast<double>(f.bucket.size);
}
BENCHMARK(BM_FullTableWorstBucketHit);

void BM_FullTableUnknownName(benchmark::State& state) {
  FullTable f;
  std::string_view name = f.bucket.missing;
  for (auto _ : state) {
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(f.dispatcher.find(name));
  }
}
BENCHMARK(BM_FullTableUnknownName);

void BM_ReferenceHashOfTheName(benchmark::State& state) {
  const std::string name = crowded_bucket().last;
  std::string_view view = name;
  for (auto _ : state) {
    benchmark::DoNotOptimize(view);
    benchmark::DoNotOptimize(std::hash<std::string_view>{}(view));
  }
}
BENCHMARK(BM_ReferenceHashOfTheName);

}  // namespace
}  // namespace brindlow::app
