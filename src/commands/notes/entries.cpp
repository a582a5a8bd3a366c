#include "commands/notes/entries.h"

#include <optional>
#include <utility>

#include "commands/history/export.h"
#include "common/sqlite/connection.h"

namespace brindlow::commands {

namespace {

using managers::NoteEntry;
using managers::NoteManager;
using managers::trim_white_space;

std::optional<std::string> unless_blank(const std::string& value) {
  if (trim_white_space(value).empty()) return std::nullopt;
  return value;
}

Result<void> run_note_update(const NoteManager& notes, std::string_view sql, std::int64_t flag, std::int64_t id) {
  auto db = NoteManager::open(notes.db_path());
  if (db.is_err()) return std::move(db).take_error();
  auto changed = db->execute(sql, flag, id, "note");
  if (changed.is_err()) return std::move(changed).take_error();
  return ok();
}

void append_optional_blocks(std::string& out, const NoteEntry& note, bool markdown) {
  const std::string category = trim_white_space(note.category);
  const std::string summary = trim_white_space(note.summary);
  const std::string actions = trim_white_space(note.action_items);
  if (!category.empty()) out += (markdown ? "*Categorie : " + category + "*\n\n" : "Categorie: " + category + "\n\n");
  if (!summary.empty()) out += (markdown ? "## Resume\n\n" : "RESUME\n") + summary + "\n\n";
  if (!actions.empty()) out += (markdown ? "## Actions\n\n" : "ACTIONS\n") + actions + "\n\n";
}

}  // namespace

std::string export_date_text(std::int64_t unix_ms) {
  std::int64_t seconds = unix_ms / 1000;
  if (unix_ms % 1000 < 0) --seconds;
  std::string text = history_date_text(seconds);
  // The history layout writes the bare second count where there is no
  // calendar date; these exports leave the date empty instead.
  if (text.find(':') == std::string::npos) return {};
  return text;
}

Result<NoteEntry> duplicate_note(const NoteManager& notes, std::int64_t id) {
  std::string fields[5];
  {
    // Read and let go of the row before writing: a statement that is still
    // open holds the file's read lock, and the writes below would wait on it.
    auto db = NoteManager::open(notes.db_path());
    if (db.is_err()) return std::move(db).take_error();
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
  const std::string trimmed_title = trim_white_space(title);
  const std::string copy_title = trimmed_title.empty() ? std::string("Copie") : trimmed_title + " (copie)";

  auto created = notes.create_note(copy_title, transcript);
  if (created.is_err()) return std::move(created).take_error();
  BRINDLOW_TRY(notes.set_category(created->id, category));
  BRINDLOW_TRY(notes.set_ai_fields(created->id, unless_blank(summary), unless_blank(action_items)));
  NoteEntry copy = std::move(*created);
  copy.category = category;
  copy.summary = summary;
  copy.action_items = action_items;
  return copy;
}

Result<void> set_note_pinned(const NoteManager& notes, std::int64_t id, bool pinned) {
  return run_note_update(notes, "UPDATE meetings SET is_pinned = ?1 WHERE id = ?2 AND kind = ?3", pinned ? 1 : 0, id);
}

Result<void> set_note_archived(const NoteManager& notes, std::int64_t id, bool archived) {
  return run_note_update(notes, "UPDATE meetings SET is_archived = ?1 WHERE id = ?2 AND kind = ?3", archived ? 1 : 0,
                         id);
}

Result<void> delete_note(const NoteManager& notes, std::int64_t id) {
  auto db = NoteManager::open(notes.db_path());
  if (db.is_err()) return std::move(db).take_error();
  auto changed = db->execute("DELETE FROM meetings WHERE id = ?1 AND kind = ?2", id, "note");
  if (changed.is_err()) return std::move(changed).take_error();
  return ok();
}

Result<std::vector<NoteEntry>> search_notes(const NoteManager& notes, const std::string& query) {
  auto db = NoteManager::open(notes.db_path());
  if (db.is_err()) return std::move(db).take_error();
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
    auto note = managers::read_note_row(*statement);
    if (note.is_err()) return std::move(note).take_error();
    found.push_back(std::move(*note));
  }
}

std::string note_export_text(const NoteEntry& note, std::string_view format) {
  const bool markdown = format == "md";
  std::string title = trim_white_space(note.title);
  if (title.empty()) title = "Sans titre";
  const std::string date = export_date_text(note.updated_at);
  std::string out = markdown ? "# " + title + "\n\n*Derniere mise a jour : " + date + "*\n\n"
                             : title + "\n" + date + "\n\n";
  append_optional_blocks(out, note, markdown);
  out += note.content;
  out += "\n";
  return out;
}

Result<std::string> export_note(const NoteManager& notes, std::int64_t id, std::string_view format) {
  auto all = notes.get_notes();
  if (all.is_err()) return std::move(all).take_error();
  for (const NoteEntry& note : *all) {
    if (note.id == id) return note_export_text(note, format);
  }
  return err("NOTE_NOT_FOUND");
}

}  // namespace brindlow::commands
