/*
 * Builds the list of history commands the front end can call. A declaration joins a name and
 * options to a lambda, followed by descriptors that say where the lambda's parameters come from:
 * the application handle, a registered manager or a named argument. Descriptors and parameters
 * match by position, so adding or moving one means doing the same to the other. The lambdas hold
 * almost no logic: they pass the shared managers and the arguments to the functions that do the
 * work and return their Result. Only the audio-file import first gathers its managers into a
 * context.
 */
#include "commands/history/commands.h"

#include "commands/history/entries.h"
#include "commands/history_export.h"
#include "commands/history/stats.h"
#include "commands/report_clock.h"
#include "commands/file_transcription.h"
#include "commands/history/retranscription.h"
#include "common/runtime.h"
#include "command_kit/command_declaration.h"
#include "stores/history.h"
#include "speech/transcription.h"

namespace brindlow::commands::history {
namespace {

using command_kit::app_handle;
using command_kit::arg;
using command_kit::CommandMode;
using command_kit::declare;
using command_kit::state;
using stores::HistoryManager;
using speech::TranscriptionManager;

// Shortens the declarations below, which all run in this mode.
constexpr CommandMode ASYNC = CommandMode::Async;
// One descriptor per manager, reused by the declarations. The lambdas receive the manager as a
// shared_ptr taken by value, so it stays alive until the body has returned.
const auto HISTORY = state<HistoryManager>("history_manager");
const auto TRANSCRIPTION = state<TranscriptionManager>("transcription_manager");

using HistoryPtr = std::shared_ptr<HistoryManager>;
using TranscriptionPtr = std::shared_ptr<TranscriptionManager>;

// The whole list and the single page share this result type, so both are described to the front
// end in the same way.
constexpr auto ENTRY_LIST = command_kit::fallible_record_list<stores::history_entry_type>;

// Gathers what both import commands need, anew for each call. The clock is not set here and keeps
// the context's default, the real clock.
FileTranscriptionContext import_context(const shell::AppHandle& app, HistoryPtr history,
                                        TranscriptionPtr transcription) {
  FileTranscriptionContext context;
  context.app = app;
  context.history = std::move(history);
  context.transcription = std::move(transcription);
  // A lookup that may find nothing: without a registered runtime the pointer is empty, and the
  // request then runs on the calling thread instead of the blocking pool.
  context.runtime = app.try_state<AsyncRuntime>();
  return context;
}

}  // namespace

// Appends the declarations one by one and returns them in that order.
std::vector<command_kit::CommandDeclaration> declarations() {
  std::vector<command_kit::CommandDeclaration> c;
  c.push_back(declare(
      {.name = "get_history_entries", .after = "toggle_transcription_binding", .mode = ASYNC, .result = ENTRY_LIST},
      [](HistoryPtr h) { return command_kit::record_list_answer(h->get_history_entries()); }, HISTORY));
  // One page of the newest-first list, as a plain list like the whole one.
  c.push_back(declare(
      {.name = "get_history_entries_paginated", .mode = ASYNC, .result = ENTRY_LIST},
      [](HistoryPtr h, std::uint64_t limit, std::uint64_t offset) {
        // Limit and offset are unsigned 64-bit and go to the store unchanged; this layer sets no
        // upper bound on the page size.
        return command_kit::record_list_answer(h->get_history_entries_paginated(limit, offset));
      },
      HISTORY, arg<std::uint64_t>("limit"), arg<std::uint64_t>("offset")));
  // The body emits the change event, which is why this command takes the application handle as
  // well as the store.
  c.push_back(declare(
      {.name = "toggle_history_entry_saved", .mode = ASYNC},
      [](const shell::AppHandle& app, HistoryPtr h, std::int64_t id) {
        return toggle_history_entry_saved(app, *h, id);
      },
      app_handle(), HISTORY, arg<std::int64_t>("id")));
  // The recording's bytes are written straight as array text: a JSON value
  // per byte would cost several times the file's size and time.
  c.push_back(declare(
      {.name = "read_recording_audio",
       .mode = ASYNC,
       .result =
           [](catalogue::TypeRegistry&) {
             // Stated by hand because the body returns finished text, which says nothing about its
             // shape: the front end is told to expect a list of bytes or an error.
             return catalogue::fallible(catalogue::list_of(catalogue::primitive(catalogue::PrimitiveKind::U8)));
           }},
      [](HistoryPtr h, std::string file_name) -> Result<command_kit::WrittenAnswer> {
        // Reading and writing out are separate steps, so an error leaves before any array text is
        // built.
        auto bytes = read_recording_audio(*h, file_name);
        if (bytes.is_err()) return std::move(bytes).take_error();
        // Marks the text as an answer already in JSON form. Returned as a plain string, it would
        // be one JSON string and no longer the declared list.
        return command_kit::WrittenAnswer{recording_bytes_json(*bytes)};
      },
      HISTORY, arg<std::string>("file_name")));
  // Takes the row's id, not a file name: the body looks the recording up from the row itself.
  c.push_back(declare(
      {.name = "delete_history_entry", .mode = ASYNC},
      [](const shell::AppHandle& app, HistoryPtr h, std::int64_t id) { return delete_history_entry(app, *h, id); },
      app_handle(), HISTORY, arg<std::int64_t>("id")));
  // A settings write: on the ordered lane with the other settings changes,
  // so the last period asked for is the one stored and cleaned up to.
  c.push_back(declare(
      {.name = "update_recording_retention_period", .mode = ASYNC, .in_call_order = true},
      [](const shell::AppHandle& app, HistoryPtr h, std::string period) {
        // The period arrives as text and is parsed in the body, so an unknown word comes back as
        // that function's error and changes no setting.
        return update_recording_retention_period(app, *h, period);
      },
      app_handle(), HISTORY, arg<std::string>("period")));
  // Takes no application handle: the body writes through the HistoryManager and emits no event of
  // its own.
  c.push_back(declare(
      {.name = "reprocess_history_entry", .mode = ASYNC, .blocking_pool = true},
      [](HistoryPtr h, TranscriptionPtr t, std::int64_t id, std::string model_id) {
        return reprocess_history_entry(*h, *t, id, model_id);
      },
      HISTORY, TRANSCRIPTION, arg<std::int64_t>("id"), arg<std::string>("model_id")));
  // The argument is called action_key towards the front end and key in the lambda; the two are
  // tied by position. As an 8-bit value it covers 0 to 255.
  c.push_back(declare(
      {.name = "apply_history_post_process_action", .mode = ASYNC, .blocking_pool = true},
      [](const shell::AppHandle& app, HistoryPtr h, std::int64_t id, std::uint8_t key) {
        return apply_history_post_process_action(app, *h, id, key);
      },
      app_handle(), HISTORY, arg<std::int64_t>("id"), arg<std::uint8_t>("action_key")));
  // Only a database update, so unlike the command that applies an action it does not ask for the
  // blocking pool.
  c.push_back(declare(
      {.name = "clear_history_post_process_action", .mode = ASYNC},
      [](const shell::AppHandle& app, HistoryPtr h, std::int64_t id) {
        return clear_history_post_process_action(app, *h, id);
      },
      app_handle(), HISTORY, arg<std::int64_t>("id")));
  c.push_back(declare(
      {.name = "get_history_stats", .mode = ASYNC, .result = command_kit::fallible_record<history_stats_type>},
      [](const shell::AppHandle& app, HistoryPtr h) {
        // Hands over the database path instead of the manager, together with the current time in
        // whole seconds, so the function does not read a clock for itself.
        return get_history_stats(h->db_path(), unix_seconds_now(*report_clock(app)));
      },
      app_handle(), HISTORY));
  // The format goes on as text; which formats exist is decided by the export function.
  c.push_back(declare(
      {.name = "export_history_entries", .mode = ASYNC},
      [](HistoryPtr h, std::string format) { return export_history_entries(*h, format); }, HISTORY,
      arg<std::string>("format")));
  // The decoding runs on the worker; the request itself goes to the
  // blocking pool inside the body.
  c.push_back(declare(
      {.name = "transcribe_audio_file", .mode = ASYNC},
      [](const shell::AppHandle& app, HistoryPtr h, TranscriptionPtr t, std::string path) {
        // The context is a temporary that lives until the call has returned, so the import may use
        // it by reference throughout.
        return transcribe_audio_file(import_context(app, h, t), path);
      },
      app_handle(), HISTORY, TRANSCRIPTION, arg<std::string>("path")));
  // The same import as the command above, but the answer also carries the timed segments, hence
  // the record type named as its result.
  c.push_back(declare(
      {.name = "transcribe_audio_file_detailed",
       .mode = ASYNC,
       .result = command_kit::fallible_record<audio_transcription_detail_type>},
      [](const shell::AppHandle& app, HistoryPtr h, TranscriptionPtr t, std::string path) {
        return transcribe_audio_file_detailed(import_context(app, h, t), path);
      },
      app_handle(), HISTORY, TRANSCRIPTION, arg<std::string>("path")));
  // The documentation text is part of the declaration, not a source comment: editing it changes
  // the data this function returns.
  c.push_back(declare(
      {.name = "update_history_entry_text",
       .mode = ASYNC,
       .documentation = " Replace the text a history entry shows with the user's manual edit:\n"
                        " its final text when it has one (the transcript under it stays), else\n"
                        " the transcript. The model name stays; nothing is learned from the edit."},
      [](HistoryPtr h, std::int64_t id, std::string new_text) { return update_history_entry_text(*h, id, new_text); },
      HISTORY, arg<std::int64_t>("id"), arg<std::string>("new_text")));
  // Takes no argument that narrows it: saved entries go too.
  c.push_back(declare(
      {.name = "clear_all_history", .mode = ASYNC},
      [](const shell::AppHandle& app, HistoryPtr h) { return clear_all_history(app, *h); }, app_handle(), HISTORY));
  return c;
}

}  // namespace brindlow::commands::history
