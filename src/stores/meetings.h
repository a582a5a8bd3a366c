#pragma once
// MeetingManager: meeting transcripts as rows of kind "meeting" in
// "meetings.db" and their timed segments in meeting_segments. Shares the file
// and its schema with NoteManager (stores/notes.h), whose connection rules
// it follows: one connection per operation, foreign keys on, busy timeout
// 5,000 ms, no lock of its own; any thread may call any operation.
//
// Errors are the SQLite library's message text, unchanged;
// sqlite::NO_ROWS_MESSAGE ("Query returned no rows") when a meeting is needed
// and none has the id.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/result.h"
#include "common/sqlite/connection.h"
#include "stores/notes.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::stores {

struct MeetingSegmentEntry {
  std::int64_t id = 0;
  std::int64_t meeting_id = 0;
  std::int64_t timestamp_ms = 0;
  std::string content;
  std::string speaker;  // "" when none
};

struct MeetingEntry {
  std::int64_t id = 0;
  std::string title;
  std::string app_name;
  std::string transcript;
  std::string category;
  bool is_pinned = false;
  bool is_archived = false;
  std::string summary;
  std::string action_items;
  std::vector<MeetingSegmentEntry> segments;  // timestamp_ms, then id
  std::int64_t created_at = 0;  // ms
  std::int64_t updated_at = 0;  // ms
};

nlohmann::ordered_json to_json(const MeetingSegmentEntry& segment);
nlohmann::ordered_json to_json(const MeetingEntry& meeting);
// Reads the current row of a statement whose columns are those of
// get_meetings, in that order (id, title, app_name, transcript, category,
// is_pinned, is_archived, summary, action_items, created_at, updated_at);
// the segments are left empty.
Result<MeetingEntry> read_meeting_row(const sqlite::Statement& row);

class MeetingManager : public MeetingsDbRows {
 public:
  // Brings "meetings.db" to the latest schema; imports nothing. A damaged
  // file is set aside as NoteManager::create does.
  static Result<std::shared_ptr<MeetingManager>> create(NotesOptions options);

  static Result<bool> table_exists(sqlite::Connection& connection, std::string_view table) {
    return NoteManager::table_exists(connection, table);
  }
  static Result<std::vector<MeetingSegmentEntry>> load_segments(sqlite::Connection& connection,
                                                                std::int64_t meeting_id);

  // set_aside_database(): NoteManager, made first at start-up, normally
  // already moved a damaged file aside.

  Result<MeetingEntry> create_meeting(const std::string& title, const std::string& app_name) const;
  // Appends `content` to the meeting's transcript and stores the segment, both
  // or neither. Fails with NO_ROWS_MESSAGE when no meeting has the id (a note's
  // id included): a segment never attaches to a note.
  Result<MeetingSegmentEntry> append_segment_with_speaker(std::int64_t meeting_id, const std::string& content,
                                                          std::int64_t timestamp_ms,
                                                          const std::string& speaker) const;
  // The same as appending each segment in turn, on one connection in one
  // transaction, so a long import pays for one sync to disk instead of one
  // per segment. As with appends one by one, a refused segment ends the
  // batch with its error and keeps the segments before it (and their text in
  // the transcript). An empty list writes nothing.
  Result<std::vector<MeetingSegmentEntry>> append_segments_with_speaker(
      std::int64_t meeting_id, const std::vector<MeetingSegmentEntry>& segments) const;
  // Unarchived first, then pinned first, then newest updated_at first.
  Result<std::vector<MeetingEntry>> get_meetings() const;
  Result<MeetingEntry> get_meeting_by_id(std::int64_t id) const;
  Result<void> update_meeting(std::int64_t id, const std::string& title, const std::string& transcript) const {
    return write_title_and_text(id, title, transcript);
  }
  Result<void> set_category(std::int64_t id, const std::string& category) const { return write_category(id, category); }

 private:
  explicit MeetingManager(NotesOptions options);
};

// ---- Title-only writes (AI titles) ----
// Sets the title and updated_at (from `clock`) of one meeting or one note,
// leaving its text as it is now, so a segment dictated while a title was
// being made is not undone. An id of no row of that kind changes nothing and
// succeeds. Errors: the SQLite library's message text.
Result<void> update_meeting_title(const MeetingManager& meetings, std::int64_t id, const std::string& title,
                                  const Clock& clock);
Result<void> update_note_title(const NoteManager& notes, std::int64_t id, const std::string& title,
                               const Clock& clock);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& meeting_entry_type();
const catalogue::NamedType& meeting_segment_entry_type();

}  // namespace brindlow::stores
