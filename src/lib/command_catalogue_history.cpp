// The transcription history, then the notes.
#include "commands/history/file_transcription.h"
#include "commands/history/stats.h"
#include "lib/command_catalogue_rows.h"
#include "managers/history.h"
#include "managers/notes.h"

namespace brindlow::lib::catalogue_rows {

void describe_history_and_note_commands(CatalogueBuilder& b) {
  b.async_command("get_history_entries", {}, fallible(list_of(b.ref(managers::history_entry_type()))));
  b.async_command("get_history_entries_paginated", {{"limit", primitive(K::Usize)}, {"offset", primitive(K::Usize)}},
                  fallible(tuple_of({list_of(b.ref(managers::history_entry_type())), primitive(K::Bool)})));
  b.async_command("toggle_history_entry_saved", {{"id", primitive(K::I64)}}, fallible(unit_type()));
  b.async_command("read_recording_audio", {{"file_name", text()}}, fallible(list_of(primitive(K::U8))));
  b.async_command("delete_history_entry", {{"id", primitive(K::I64)}}, fallible(unit_type()));
  b.async_command("update_recording_retention_period", {{"period", text()}}, fallible(unit_type()));
  b.async_command("reprocess_history_entry", {{"id", primitive(K::I64)}, {"model_id", text()}}, fallible(text()));
  b.async_command("apply_history_post_process_action", {{"id", primitive(K::I64)}, {"action_key", primitive(K::U8)}},
                  fallible(text()));
  b.async_command("clear_history_post_process_action", {{"id", primitive(K::I64)}}, fallible(unit_type()));
  b.async_command("get_history_stats", {}, fallible(b.ref(commands::history_stats_type())));
  b.async_command("export_history_entries", {{"format", text()}}, fallible(text()));
  b.async_command("transcribe_audio_file", {{"path", text()}}, fallible(text()));
  b.async_command("transcribe_audio_file_detailed", {{"path", text()}},
                  fallible(b.ref(commands::history::audio_transcription_detail_type())));
  b.async_command("update_history_entry_text", {{"id", primitive(K::I64)}, {"new_text", text()}}, fallible(unit_type()),
                  " Update only the transcription text of a history entry (user manual edit).\n"
                  " Also feeds the correction into the adaptive VocabularyStore so future\n"
                  " transcriptions of the same words benefit immediately.");
  b.async_command("clear_all_history", {}, fallible(unit_type()));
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
