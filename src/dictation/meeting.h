#pragma once
// Dictation into a meeting: the text of a "meeting_key" dictation becomes a
// segment of the active meeting (ActiveMeetingId), which is created first,
// named after the meeting program that runs, when there is none or when the
// one named is gone.
//
// Log target: "brindlow_app_lib::actions::meeting". Events, to every window:
// "meeting-created" (the new MeetingEntry) and "meeting-segment-added"
// ({"id", "segment_id", "text", "timestamp_ms"}). Thread-safety: any thread;
// the active meeting's lock is held for the whole run.

#include <optional>
#include <string>

#include "common/result.h"
#include "os/process_list.h"
#include "shell/shell.h"

namespace brindlow::dictation {

// Appends `text`, trimmed and followed by one line break, to the active
// meeting as one segment with an empty speaker, timed now (UTC ms). A blank
// text changes nothing and succeeds. Needs MeetingManager and
// ActiveMeetingId in the application state; the meeting program is looked
// for through the registered os::ProcessList (none registered: no program).
// An active id that names no meeting is dropped and a new meeting takes the
// text. Errors: "MeetingManager not found in app state", "meeting dictation
// target not registered", or the database's message when the meeting cannot
// be created or written; the text is then not stored.
Result<void> handle_meeting_segment(const shell::AppHandle& app, const std::string& text);

// The display name of the first running meeting program, tried process by
// process in list order, rule by rule on the lower-cased name: "zoom" Zoom,
// "teams" Microsoft Teams, "webex" Webex, "facetime" FaceTime, "meet" with
// "google" Google Meet, "slack" Slack, "discord" Discord, "skype" Skype.
std::optional<std::string> detect_meeting_app(const os::ProcessList& processes);
// The same over the registered os::ProcessList; none when none is registered.
std::optional<std::string> detect_meeting_app(const shell::AppHandle& app);

}  // namespace brindlow::dictation
