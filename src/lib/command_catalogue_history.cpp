// The transcription history, then the notes.
#include "commands/history/file_transcription.h"
#include "commands/history/stats.h"
#include "lib/command_catalogue_rows.h"
#include "managers/history.h"
#include "managers/notes.h"

namespace brindlow::lib::catalogue_rows {

void describe_history_and_note_commands(CatalogueBuilder& b) {
  b.async_command("get_history_stats", {}, fallible(b.ref(commands::history_stats_type())));
  b.async_command("export_history_entries", {{"format", text()}}, fallible(text()));
  b.sync_command("get_notes", {}, fallible(list_of(b.ref(managers::note_entry_type()))));
  b.sync_command("create_note", {{"title", text()}, {"content", text()}}, fallible(b.ref(managers::note_entry_type())));
  b.sync_command("duplicate_note", {{"id", primitive(K::I64)}}, fallible(b.ref(managers::note_entry_type())));
  b.sync_command("update_note", {{"id", primitive(K::I64)}, {"title", text()}, {"content", text()}},
                 fallible(unit_type()));
  b.sync_command("set_note_pinned", {{"id", primitive(K::I64)}, {"pinned", primitive(K::Bool)}}, fallible(unit_type()));
  b.sync_command("set_note_archived", {{"id", primitive(K::I64)}, {"archived", primitive(K::Bool)}},
                 fallible(unit_type()));
  b.sync_command("set_note_category", {{"id", primitive(K::I64)}, {"category", text()}}, fallible(unit_type()));
  b.sync_command("delete_note", {{"id", primitive(K::I64)}}, fallible(unit_type()));
  b.sync_command("search_notes", {{"query", text()}}, fallible(list_of(b.ref(managers::note_entry_type()))));
  b.sync_command("export_note", {{"id", primitive(K::I64)}, {"format", text()}}, fallible(text()));
  b.async_command("summarize_note", {{"id", primitive(K::I64)}}, fallible(text()));
  b.async_command("extract_note_actions", {{"id", primitive(K::I64)}}, fallible(text()));
  b.async_command("generate_note_title", {{"id", primitive(K::I64)}}, fallible(text()));
  b.sync_command("close_note", {}, no_result());
  b.sync_command("set_active_note", {{"id", nullable(primitive(K::I64))}}, no_result());
}

}  // namespace brindlow::lib::catalogue_rows
