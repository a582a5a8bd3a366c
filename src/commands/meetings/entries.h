#pragma once
// The meeting commands' bodies over MeetingManager: copy, pin, archive,
// delete, search and export (in the chapters of commands/meeting_chapters.h). Statements of their own run on a connection
// from the manager's connect(). Errors are the database's
// message text unless a fixed text is named. Any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/meeting_chapters.h"
#include "common/result.h"
#include "stores/meetings.h"

namespace brindlow::commands::meetings {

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

}  // namespace brindlow::commands::meetings
