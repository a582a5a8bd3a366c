/*
 * Implements the note operations that need more than one store call or their own SQL. Copying
 * reads the source row directly and then writes through NoteManager; searching runs one LIKE query
 * and turns its rows into records with read_note_row. Exporting picks a note out of the store's
 * list and passes it to note_export_text, which only builds text. A failing step ends the function
 * at once with that step's error.
 */
#include "commands/notes/entries.h"

#include <optional>
#include <utility>

#include "commands/history_export.h"
#include "common/sqlite/connection.h"
#include "common/unicode.h"

namespace brindlow::commands::notes {

using stores::NoteEntry;
using stores::NoteManager;

Result<NoteEntry> duplicate_note(const NoteManager& notes, std::int64_t id) {
  // Declared outside the block so that the texts outlive the statement and connection they are
  // read from.
  std::string fields[5];
  {
    // Read and let go of the row before writing: a statement that is still
    // open holds the file's read lock, and the writes below would wait on it.
    auto db = notes.connect();
    if (db.is_err()) return std::move(db).take_error();
    // The column order is fixed by the loop below and by the names bound to `fields` afterwards;
    // change all three together.
    auto statement = db->prepare(
        "SELECT title, transcript, category, summary, action_items FROM meetings WHERE id = ?1 AND kind = ?2 LIMIT 1");
    if (statement.is_err()) return std::move(statement).take_error();
    BRINDLOW_TRY(statement->bind_all(id, "note"));
    auto row = statement->step();
    if (row.is_err()) return std::move(row).take_error();
    if (!*row) return err(sqlite::NO_ROWS_MESSAGE);
    for (int i = 0; i < 5; ++i) {
      auto value = statement->get_text(i);
      if (value.is_err()) return std::move(value).take_error();
      fields[i] = std::move(*value);
    }
  }
  auto& [title, transcript, category, summary, action_items] = fields;
  const std::string trimmed_title(unicode::trim_white_space(title));
  // " Courses " becomes "Courses (copie)".
  const std::string copy_title = trimmed_title.empty() ? std::string("Copie") : trimmed_title + " (copie)";

  auto created = notes.create_note(copy_title, transcript);
  if (created.is_err()) return std::move(created).take_error();
  BRINDLOW_TRY(notes.set_category(created->id, category));
  // Goes through unless_blank, so a source without a summary or action items does not pass blank
  // text to the store.
  BRINDLOW_TRY(notes.set_ai_fields(created->id, unless_blank(summary), unless_blank(action_items)));
  NoteEntry copy = std::move(*created);
  // The record was returned by create_note before these fields were written, so they are filled in
  // by hand to match the source.
  copy.category = category;
  copy.summary = summary;
  copy.action_items = action_items;
  return copy;
}

Result<std::vector<NoteEntry>> search_notes(const NoteManager& notes, const std::string& query) {
  auto db = notes.connect();
  if (db.is_err()) return std::move(db).take_error();
  // ?2 is used five times but bound once. A NULL column makes its LIKE yield NULL, which simply
  // does not count as a match.
  auto statement = db->prepare(
      "SELECT id, title, transcript, category, is_pinned, is_archived, summary, action_items, created_at, updated_at "
      "FROM meetings WHERE kind = ?1 AND (title LIKE ?2 OR transcript LIKE ?2 OR category LIKE ?2 OR summary LIKE ?2 "
      "OR action_items LIKE ?2) ORDER BY is_archived ASC, is_pinned DESC, updated_at DESC");
  if (statement.is_err()) return std::move(statement).take_error();
  BRINDLOW_TRY(statement->bind_all("note", "%" + query + "%"));
  std::vector<NoteEntry> found;
  for (;;) {
    auto row = statement->step();
    if (row.is_err()) return std::move(row).take_error();
    if (!*row) return found;
    auto note = stores::read_note_row(*statement);
    if (note.is_err()) return std::move(note).take_error();
    found.push_back(std::move(*note));
  }
}

std::string note_export_text(const NoteEntry& note, std::string_view format) {
  const bool markdown = format == "md";
  std::string title(unicode::trim_white_space(note.title));
  if (title.empty()) title = "Sans titre";
  const std::string date = export_date_text(note.updated_at);
  // Markdown opens with "# Courses" and an italic date line; plain text has the bare title and
  // date on two lines.
  std::string out = markdown ? "# " + title + "\n\n*Derniere mise a jour : " + date + "*\n\n"
                             : title + "\n" + date + "\n\n";
  out += export_category_block(note.category, markdown);
  out += export_ai_blocks(note.summary, note.action_items, markdown);
  out += note.content;
  out += "\n";
  return out;
}

// Scans the full list for the id, so the cost grows with the number of stored notes.
Result<std::string> export_note(const NoteManager& notes, std::int64_t id, std::string_view format) {
  auto all = notes.get_notes();
  if (all.is_err()) return std::move(all).take_error();
  for (const NoteEntry& note : *all) {
    if (note.id == id) return note_export_text(note, format);
  }
  return err("NOTE_NOT_FOUND");
}

}  // namespace brindlow::commands::notes
