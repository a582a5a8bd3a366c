/*
 * Copies, searches and exports meetings. Copy and search open a connection of their own and run
 * SQL on it, while export picks the meeting from the store's listing and hands it to
 * meeting_export_text, which touches no database. The SQL limits itself to rows whose kind is
 * 'meeting', so a row of another kind in the same table counts as absent.
 */
#include "commands/meetings/entries.h"

#include <limits>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "commands/record_export.h"
#include "common/sqlite/connection.h"
#include "common/unicode.h"

namespace brindlow::commands::meetings {

using stores::MeetingEntry;
using stores::MeetingManager;
using stores::MeetingSegmentEntry;
using stores::NoteManager;

// Reads the whole source first, then writes the copy in one transaction, and last reads the new
// segments back for the answer. All of it uses the same connection.
Result<MeetingEntry> duplicate_meeting(const MeetingManager& meetings, std::int64_t id) {
  auto db = meetings.connect();
  if (db.is_err()) return std::move(db).take_error();
  auto segments = MeetingManager::load_segments(*db, id);
  if (segments.is_err()) return std::move(segments).take_error();
  // Filled by column number, so this array, the SELECT list and the names bound to it further down
  // must keep the same order.
  std::string fields[6];
  {
    // The inner scope destroys this read statement before the write transaction begins on the same
    // connection.
    auto statement = db->prepare(
        "SELECT title, app_name, transcript, category, summary, action_items FROM meetings WHERE id = ?1 AND kind = "
        "'meeting' LIMIT 1");
    if (statement.is_err()) return std::move(statement).take_error();
    BRINDLOW_TRY(statement->bind(1, id));
    auto row = statement->step();
    if (row.is_err()) return std::move(row).take_error();
    // An unknown id ends here, before anything is written, with the database layer's message and
    // not with "MEETING_NOT_FOUND".
    if (!*row) return err(sqlite::NO_ROWS_MESSAGE);
    for (int i = 0; i < 6; ++i) {
      auto value = statement->get_text(i);
      if (value.is_err()) return std::move(value).take_error();
      fields[i] = std::move(*value);
    }
  }
  auto& [title, app_name, transcript, category, summary, action_items] = fields;
  const std::string trimmed_title(unicode::trim_white_space(title));
  // " Point " becomes "Point (copie)", and a blank title "Reunion (copie)". Copying a copy adds
  // the suffix once more.
  const std::string copy_title = (trimmed_title.empty() ? std::string("Reunion") : trimmed_title) + " (copie)";

  // One transaction on one connection: a meeting of thousands of segments
  // is copied in one commit instead of one per row, and a failure part-way
  // leaves no half copy.
  const std::int64_t now = meetings.now_ms();
  std::int64_t copy_id = 0;
  {
    auto transaction = sqlite::Transaction::begin(*db);
    if (transaction.is_err()) return std::move(transaction).take_error();
    // Pinned and archived are not among the columns, so the copy starts with the table's defaults
    // and not with the flags of the original. `now` is bound twice, which makes creation and
    // update time equal.
    auto inserted = db->execute(
        "INSERT INTO meetings (title, app_name, transcript, category, summary, action_items, created_at, updated_at, "
        "kind) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'meeting')",
        copy_title, app_name, transcript, std::string(unicode::trim_white_space(category)),
        unless_blank(summary).value_or(""), unless_blank(action_items).value_or(""), now, now);
    if (inserted.is_err()) return std::move(inserted).take_error();
    // Has to be read before the segments go in, because each further insert changes the
    // connection's last row id.
    copy_id = db->last_insert_rowid();
    // The speaker goes along: a copy of an imported meeting must still say
    // who spoke.
    auto insert = db->prepare(
        "INSERT INTO meeting_segments (meeting_id, timestamp_ms, content, speaker) VALUES (?1, ?2, ?3, ?4)");
    if (insert.is_err()) return std::move(insert).take_error();
    for (const MeetingSegmentEntry& segment : *segments) {
      // SQLite refuses new bindings on a statement that has run and was not reset. On the first
      // pass there is nothing to undo.
      insert->reset();
      BRINDLOW_TRY(insert->bind(1, copy_id));
      BRINDLOW_TRY(insert->bind(2, segment.timestamp_ms));
      BRINDLOW_TRY(insert->bind(3, segment.content));
      BRINDLOW_TRY(insert->bind(4, segment.speaker));
      BRINDLOW_TRY(insert->run());
    }
    BRINDLOW_TRY(transaction->commit());
  }
  auto copied = MeetingManager::load_segments(*db, copy_id);
  if (copied.is_err()) return std::move(copied).take_error();
  MeetingEntry copy;
  copy.id = copy_id;
  copy.title = copy_title;
  copy.app_name = app_name;
  copy.created_at = now;
  copy.updated_at = now;
  copy.transcript = transcript;
  copy.category = category;
  copy.summary = summary;
  copy.action_items = action_items;
  copy.segments = std::move(*copied);
  return copy;
}

// Looks for `query` anywhere in five text columns. SQLite's LIKE by default ignores case for ASCII
// letters only, so "é" and "É" differ. An empty query gives the pattern "%%", which matches any
// text that is not NULL.
Result<std::vector<MeetingEntry>> search_meetings(const MeetingManager& meetings, const std::string& query) {
  auto db = meetings.connect();
  if (db.is_err()) return std::move(db).take_error();
  std::vector<MeetingEntry> found;
  {
    // ?1 stands in five places but is bound once. Unarchived meetings come first, pinned ones lead
    // within each half, then the latest change. read_meeting_row gets nothing but the statement,
    // so the column list must stay the one it reads.
    auto statement = db->prepare(
        "SELECT id, title, app_name, transcript, category, is_pinned, is_archived, summary, action_items, created_at, "
        "updated_at FROM meetings WHERE kind = 'meeting' AND (title LIKE ?1 OR transcript LIKE ?1 OR category LIKE ?1 "
        "OR summary LIKE ?1 OR action_items LIKE ?1) ORDER BY is_archived ASC, is_pinned DESC, updated_at DESC");
    if (statement.is_err()) return std::move(statement).take_error();
    BRINDLOW_TRY(statement->bind(1, "%" + query + "%"));
    for (;;) {
      auto row = statement->step();
      if (row.is_err()) return std::move(row).take_error();
      if (!*row) break;
      auto meeting = stores::read_meeting_row(*statement);
      if (meeting.is_err()) return std::move(meeting).take_error();
      found.push_back(std::move(*meeting));
    }
  }
  // Runs after the search statement is gone, with one more query for each match.
  for (MeetingEntry& meeting : found) {
    auto segments = MeetingManager::load_segments(*db, meeting.id);
    if (segments.is_err()) return std::move(segments).take_error();
    meeting.segments = std::move(*segments);
  }
  return found;
}

std::string meeting_export_text(const MeetingEntry& meeting, std::string_view format) {
  // The comparison is exact: "MD" gives plain text.
  const bool markdown = format == "md";
  std::string title(unicode::trim_white_space(meeting.title));
  if (title.empty()) title = "Reunion";
  std::string app(unicode::trim_white_space(meeting.app_name));
  if (app.empty()) app = "-";
  const std::string date = export_date_text(meeting.updated_at);

  std::string out = markdown ? "# " + title + "\n\n*Derniere mise a jour : " + date + "*\n\n*Application : " + app +
                                   "*\n\n"
                             : title + "\n" + date + "\n" + app + "\n\n";
  out += export_category_block(meeting.category, markdown);
  const auto chapters = build_meeting_chapters(meeting.segments);
  if (!chapters.empty()) {
    // There is at least one chapter only if there is at least one segment, so front() is valid
    // here. Times count from this first segment: with a base of 1,000,000 ms, a chapter that
    // starts at 1,125,000 ms is shown as "02:05".
    const std::int64_t base = meeting.segments.front().timestamp_ms;
    out += markdown ? "## Chapitres\n\n" : "CHAPITRES\n";
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      const MeetingChapter& chapter = chapters[i];
      if (i > 0) out += "\n";
      const std::string time = chapter_time_text(saturating_difference(chapter.start_ms, base));
      // In Markdown the two blanks before the line break force a new line, and the two after it
      // keep the text inside the list item.
      out += markdown ? "- **" + time + "** " + chapter.title + "  \n  " + chapter.text
                      : "[" + time + "] " + chapter.title + "\n" + chapter.text + "\n";
    }
    out += "\n\n";
  }
  out += export_ai_blocks(meeting.summary, meeting.action_items, markdown);
  out += meeting.transcript;
  return out;
}

// Takes the meeting from the full listing, so an export costs as much as reading all meetings.
Result<std::string> export_meeting(const MeetingManager& meetings, std::int64_t id, std::string_view format) {
  auto all = meetings.get_meetings();
  if (all.is_err()) return std::move(all).take_error();
  for (const MeetingEntry& meeting : *all) {
    if (meeting.id == id) return meeting_export_text(meeting, format);
  }
  return err("MEETING_NOT_FOUND");
}

}  // namespace brindlow::commands::meetings
