#pragma once
// The note commands' bodies over NoteManager: copy, pin, archive, delete,
// search and export. Each opens its own connection (the manager's connect()) for
// the statements it runs itself. Errors are the database's message text
// unless a fixed text is named. Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/record_export.h"
#include "common/result.h"
#include "stores/notes.h"

namespace brindlow::commands::notes {

// A copy titled "<trimmed title> (copie)" ("Copie" for a blank title) with
// the source's content, category, summary and action items, neither pinned
// nor archived. Error: "Query returned no rows" when no note has the id.
// Without a transaction: rows written before a failing step stay.
Result<stores::NoteEntry> duplicate_note(const stores::NoteManager& notes, std::int64_t id);

// Notes whose title, content, category, summary or action items contain
// `query` in SQLite's LIKE sense: "%" and "_" in it are wildcards, ASCII
// letters match in any case, and "" matches every note. List order of
// get_notes.
Result<std::vector<stores::NoteEntry>> search_notes(const stores::NoteManager& notes, const std::string& query);

// The document for one note: markdown when `format` is exactly "md", plain
// text for every other value.
std::string note_export_text(const stores::NoteEntry& note, std::string_view format);
// Error: "NOTE_NOT_FOUND" when no note has the id.
Result<std::string> export_note(const stores::NoteManager& notes, std::int64_t id, std::string_view format);

}  // namespace brindlow::commands::notes
