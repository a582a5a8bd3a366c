/*
 * Connects the front end's history requests to the functions in commands::history. Each command
 * pairs a body with suppliers, which fetch the shared managers and decode the named arguments, and
 * are listed in the order of the body's parameters. Entry lists pass through one conversion to
 * JSON, and both file imports take the same context. Re-transcription and the rewrite are wrapped
 * for the blocking pool, while reading a recording has a hand-written entry because it answers
 * with ready-made JSON text.
 */
#include "lib/history_commands.h"

#include "commands/history/entries.h"
#include "commands/history/file_transcription.h"
#include "commands/history/retranscription.h"
#include "common/panic.h"
#include "common/runtime.h"
#include "managers/history.h"
#include "managers/transcription.h"

namespace brindlow::lib {
namespace {

namespace history = commands::history;
using managers::HistoryManager;
using managers::TranscriptionManager;

constexpr const char* HISTORY_KEY = "history_manager";
constexpr const char* TRANSCRIPTION_KEY = "transcription_manager";

using HistoryPtr = std::shared_ptr<HistoryManager>;

// Starts from an explicit array because a default JSON value is null: no entries must give [] and
// not null.
nlohmann::ordered_json entries_json(const std::vector<managers::HistoryEntry>& entries) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& entry : entries) out.push_back(managers::to_json(entry));
  return out;
}

// Keeps a failed lookup's error as the command's error and converts the list only on success,
// since a failed result has no list to dereference.
Result<nlohmann::ordered_json> entries_answer(Result<std::vector<managers::HistoryEntry>> entries) {
  if (entries.is_err()) return std::move(entries).take_error();
  return entries_json(*entries);
}

history::FileTranscriptionContext import_context(const shell::AppHandle& app, HistoryPtr history,
                                                 std::shared_ptr<TranscriptionManager> transcription) {
  history::FileTranscriptionContext context;
  context.app = app;
  context.history = std::move(history);
  context.transcription = std::move(transcription);
  // Null when no runtime is registered; the two managers were already supplied by then.
  context.runtime = app.try_state<AsyncRuntime>();
  return context;
}

// The recording's bytes are written straight as array text: a JSON value
// per byte would cost several times the file's size and time.
CommandEntry read_recording_audio_command() {
  CommandEntry entry;
  entry.name = "read_recording_audio";
  entry.mode = CommandMode::Async;
  // An entry built by hand has to describe its own parameters; the name here must match the one
  // decoded in the body.
  describe_params(entry, arg<std::string>("fileName"));
  // The name is copied into the closure because the local `entry` is gone by the time a call
  // arrives.
  entry.run = [name = entry.name](shell::CommandCall& call, const shell::AppHandle& app) {
    Invocation in{name, call, app};
    // The manager is fetched before the argument is decoded. A failure rejects and returns at
    // once, so a call gets exactly one answer.
    auto history = state<HistoryManager>(HISTORY_KEY).supply(in);
    if (history.is_err()) {
      call.reply.reject(history.error());
      return;
    }
    auto file_name = arg<std::string>("fileName").supply(in);
    if (file_name.is_err()) {
      call.reply.reject(file_name.error());
      return;
    }
    // The first star opens the result and the second the shared pointer in it.
    auto bytes = history::read_recording_audio(**history, *file_name);
    if (bytes.is_err()) {
      call.reply.reject(bytes.error());
    } else {
      call.reply.resolve(history::recording_bytes_json(*bytes));
    }
  };
  return entry;
}

}  // namespace

std::vector<CommandEntry> history_commands() {
  std::vector<CommandEntry> out;
  out.push_back(command(
      "get_history_entries", CommandMode::Async,
      [](HistoryPtr h) { return entries_answer(history::get_history_entries(*h)); }, state<HistoryManager>(HISTORY_KEY)));
  // Both numbers have the same type, so swapping their suppliers would still compile: a request
  // with limit 20 and offset 40 would then reach the body as 40 and 20.
  out.push_back(command(
      "get_history_entries_paginated", CommandMode::Async,
      [](HistoryPtr h, std::uint64_t limit, std::uint64_t offset) {
        return entries_answer(history::get_history_entries_paginated(*h, limit, offset));
      },
      state<HistoryManager>(HISTORY_KEY), arg<std::uint64_t>("limit"), arg<std::uint64_t>("offset")));
  out.push_back(command(
      "toggle_history_entry_saved", CommandMode::Async,
      [](const shell::AppHandle& app, HistoryPtr h, std::int64_t id) {
        return history::toggle_history_entry_saved(app, *h, id);
      },
      app_handle(), state<HistoryManager>(HISTORY_KEY), arg<std::int64_t>("id")));
  out.push_back(command(
      "delete_history_entry", CommandMode::Async,
      [](const shell::AppHandle& app, HistoryPtr h, std::int64_t id) {
        return history::delete_history_entry(app, *h, id);
      },
      app_handle(), state<HistoryManager>(HISTORY_KEY), arg<std::int64_t>("id")));
  out.push_back(command(
      "clear_all_history", CommandMode::Async,
      [](const shell::AppHandle& app, HistoryPtr h) { return history::clear_all_history(app, *h); }, app_handle(),
      state<HistoryManager>(HISTORY_KEY)));
  out.push_back(read_recording_audio_command());
  out.push_back(command(
      "update_recording_retention_period", CommandMode::Async,
      [](const shell::AppHandle& app, HistoryPtr h, std::string period) {
        return history::update_recording_retention_period(app, *h, period);
      },
      app_handle(), state<HistoryManager>(HISTORY_KEY), arg<std::string>("period")));
  // The quoted argument name is the key the page sends, `newText`, and is independent of the C++
  // parameter `new_text`.
  out.push_back(command(
      "update_history_entry_text", CommandMode::Async,
      [](HistoryPtr h, std::int64_t id, std::string new_text) {
        return history::update_history_entry_text(*h, id, new_text);
      },
      state<HistoryManager>(HISTORY_KEY), arg<std::int64_t>("id"), arg<std::string>("newText")));
  // The decoding runs on the worker; the request itself goes to the
  // blocking pool inside the body.
  out.push_back(command(
      "transcribe_audio_file", CommandMode::Async,
      [](const shell::AppHandle& app, HistoryPtr h, std::shared_ptr<TranscriptionManager> t, std::string path) {
        return history::transcribe_audio_file(import_context(app, h, t), path);
      },
      app_handle(), state<HistoryManager>(HISTORY_KEY), state<TranscriptionManager>(TRANSCRIPTION_KEY),
      arg<std::string>("path")));
  // Built on the same context as the plain import, so a change to import_context affects both.
  out.push_back(command(
      "transcribe_audio_file_detailed", CommandMode::Async,
      [](const shell::AppHandle& app, HistoryPtr h, std::shared_ptr<TranscriptionManager> t, std::string path) {
        return history::transcribe_audio_file_detailed(import_context(app, h, t), path);
      },
      app_handle(), state<HistoryManager>(HISTORY_KEY), state<TranscriptionManager>(TRANSCRIPTION_KEY),
      arg<std::string>("path")));
  // The body owns shared pointers to both managers, so they stay alive for as long as it runs on
  // the pool.
  out.push_back(on_blocking_pool(command(
      "reprocess_history_entry", CommandMode::Async,
      [](HistoryPtr h, std::shared_ptr<TranscriptionManager> t, std::int64_t id, std::string model_id) {
        return history::reprocess_history_entry(*h, *t, id, model_id);
      },
      state<HistoryManager>(HISTORY_KEY), state<TranscriptionManager>(TRANSCRIPTION_KEY), arg<std::int64_t>("id"),
      arg<std::string>("modelId"))));
  // The key reaches the body as an 8-bit number, so it can only be 0 to 255.
  out.push_back(on_blocking_pool(command(
      "apply_history_post_process_action", CommandMode::Async,
      [](const shell::AppHandle& app, HistoryPtr h, std::int64_t id, std::uint8_t key) {
        return history::apply_history_post_process_action(app, *h, id, key);
      },
      app_handle(), state<HistoryManager>(HISTORY_KEY), arg<std::int64_t>("id"), arg<std::uint8_t>("actionKey"))));
  out.push_back(command(
      "clear_history_post_process_action", CommandMode::Async,
      [](const shell::AppHandle& app, HistoryPtr h, std::int64_t id) {
        return history::clear_history_post_process_action(app, *h, id);
      },
      app_handle(), state<HistoryManager>(HISTORY_KEY), arg<std::int64_t>("id")));
  return out;
}

}  // namespace brindlow::lib
