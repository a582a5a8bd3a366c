#pragma once
// The meeting commands' bodies over MeetingManager: copy, pin, archive,
// delete, search, export, and the chapters the export (and the chapter
// titles) group segments into. Statements of their own run on a connection
// from NoteManager::open on the manager's file. Errors are the database's
// message text unless a fixed text is named. Any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "stores/meetings.h"

namespace brindlow::commands {

// A run of neighbouring segments; made in memory, never stored or sent.
struct MeetingChapter {
  std::string title;  // the first six words of `text`, or "Chapitre"
  std::string text;   // trimmed non-empty contents joined by one blank
  std::int64_t start_ms = 0;  // timestamp_ms of the first segment
  std::int64_t end_ms = 0;    // timestamp_ms of the last segment
};

// Groups `segments` in their order. A segment opens a new chapter when,
// before it joins, the current chapter's last segment is more than 90,000 ms
// earlier, or the chapter holds more than 3 segments, or its trimmed
// contents add up to more than 260 bytes. Pure.
std::vector<MeetingChapter> build_meeting_chapters(std::span<const stores::MeetingSegmentEntry> segments);

// "MM:SS" of `offset_ms` (0 when not positive); minutes are not wrapped at
// 60 (7,627,000 ms is "127:07").
std::string chapter_time_text(std::int64_t offset_ms);

// A copy titled "<trimmed title> (copie)" ("Reunion (copie)" for a blank
// title) with the source's app name, transcript, category, summary, action
// items and segments (time, text and speaker). Error: "Query returned no
// rows" when no meeting has the id, and nothing is created then. Without a
// transaction: rows written before a failing step stay.
Result<stores::MeetingEntry> duplicate_meeting(const stores::MeetingManager& meetings, std::int64_t id);

// Meetings whose title, transcript, category, summary or action items
// contain `query` in SQLite's LIKE sense ("%" and "_" are wildcards, ""
// matches all), with their segments, in get_meetings order.
Result<std::vector<stores::MeetingEntry>> search_meetings(const stores::MeetingManager& meetings,
                                                            const std::string& query);

// The document for one meeting: markdown when `format` is exactly "md",
// plain text otherwise.
std::string meeting_export_text(const stores::MeetingEntry& meeting, std::string_view format);
// Error: "MEETING_NOT_FOUND" when no meeting has the id (archived ones count).
Result<std::string> export_meeting(const stores::MeetingManager& meetings, std::int64_t id,
                                   std::string_view format);

}  // namespace brindlow::commands
