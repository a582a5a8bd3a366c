#pragma once
// Titles, summaries and action items of notes and meetings, and short titles
// of a meeting's chapters, asked of the configured language model through
// the post-processing runner (process_action) with the active provider and
// its model. Each call reads the record and the settings afresh, makes at
// most one request and at most one write; nothing is held across the
// request, so several may run at once, also on one record.
//
// The title writes set the title column alone: text dictated into the record
// while the request ran is kept. Summary and action-item writes pass the
// other field as absent, so the two do not undo each other.
//
// Errors: "MEETING_NOT_FOUND" / "NOTE_NOT_FOUND", "MEETING_EMPTY" /
// "NOTE_EMPTY", "NO_AI_PROVIDER_CONFIGURED", the member's own failure
// ("Failed to generate title", "Failed to generate summary", "Failed to
// extract actions", "Failed to generate chapter titles"), or the store's
// message text unchanged. The request's own causes are only in the
// post-processing log.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "stores/meetings.h"
#include "stores/notes.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::commands {

struct AiContext {
  shell::AppHandle app;  // settings and the post-processing runner
  std::shared_ptr<const stores::MeetingManager> meetings;
  std::shared_ptr<const stores::NoteManager> notes;
  std::shared_ptr<Clock> clock = Clock::real();  // updated_at of title writes
  // The settings record the requests use; the stored one when empty. Tools
  // and tests that point the requests at another service hand it in here,
  // since the stored record keeps only the built-in providers.
  std::function<brindlow::settings::AppSettings()> settings;
};

// The seven members of the family; the table lives in the .cpp.
enum class AiTask {
  MeetingTitle,
  MeetingSummary,
  MeetingActions,
  MeetingChapterTitles,
  NoteTitle,
  NoteSummary,
  NoteActions,
};

// The French text when `selected_language` starts with the bytes "fr"
// (fr, fr-CA, french), otherwise the English one (FR, auto, en, "").
std::string_view instruction_for(AiTask task, std::string_view selected_language);

// Trimmed of white space, then of every leading and trailing '"', then of
// every leading and trailing '\''.
std::string clean_title(std::string_view reply);

// One candidate per usable reply line: trimmed, a leading run of numerals,
// '.', ')' and '-' removed, trimmed, quotes removed as in clean_title; lines
// with nothing left are skipped. "\r\n" ends a line like "\n".
std::vector<std::string> parse_chapter_titles(std::string_view reply);

// A meeting's segments grouped the way the meeting export groups them
// (consecutive segments; a new group after a gap of more than 90 s, more
// than three segments, or more than 260 bytes of text); only what the
// chapter-title request uses.
struct ChapterText {
  std::string title;  // first six words of `text`, or "Chapitre"
  std::string text;   // trimmed non-empty contents joined by one blank
};
std::vector<ChapterText> chapters_for_titles(const std::vector<stores::MeetingSegmentEntry>& segments);

Result<std::string> generate_meeting_title(const AiContext& context, std::int64_t id);
Result<std::string> summarize_meeting(const AiContext& context, std::int64_t id);
Result<std::string> extract_meeting_actions(const AiContext& context, std::int64_t id);
// One title per chapter, in order; an empty list (and no request) for a
// meeting without segments. Writes nothing.
Result<std::vector<std::string>> generate_meeting_chapter_titles(const AiContext& context, std::int64_t id);
Result<std::string> generate_note_title(const AiContext& context, std::int64_t id);
Result<std::string> summarize_note(const AiContext& context, std::int64_t id);
Result<std::string> extract_note_actions(const AiContext& context, std::int64_t id);

}  // namespace brindlow::commands
