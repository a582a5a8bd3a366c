// The transcription history, then the notes.
#include "commands/history/file_transcription.h"
#include "commands/history/stats.h"
#include "lib/command_catalogue_rows.h"
#include "managers/history.h"
#include "managers/notes.h"

namespace brindlow::lib::catalogue_rows {

// Appends two asynchronous rows to the catalogue, both with results that can fail: one returns a
// named type registered through `b.ref`, the other takes a `format` string and returns text.
void describe_history_and_note_commands(CatalogueBuilder& b) {
  b.async_command("get_history_stats", {}, fallible(b.ref(commands::history_stats_type())));
  b.async_command("export_history_entries", {{"format", text()}}, fallible(text()));
}

}  // namespace brindlow::lib::catalogue_rows
