#pragma once
// Dictation into a note: the text of a "note_key" dictation is appended to
// the active note (ActiveNoteId), which is created first when there is none
// or when the one named is gone.
//
// Log target: "brindlow_app_lib::actions::note". Events, to every window:
// "note-created" (the new NoteEntry) and "note-segment-added" ({"id",
// "text"}). Thread-safety: any thread; the active note's lock is held for the
// whole run, database work and events included.

#include <chrono>
#include <ctime>
#include <string>

#include "common/result.h"
#include "shell/shell.h"

namespace brindlow::dictation {

// Appends `text`, trimmed and followed by one line break, to the active
// note. A blank text changes nothing and succeeds. Needs NoteManager and
// ActiveNoteId in the application state. An active id that names no note
// (deleted, or another kind's id) is dropped and a new note takes the text.
// Errors: "NoteManager not found in app state", "note dictation target not
// registered", or the database's message when the note cannot be created or
// written; the text is then not stored and the caller keeps it.
Result<void> handle_note_segment(const shell::AppHandle& app, const std::string& text);

// "%b %d, %H:%M" in the local time zone with English month abbreviations,
// whatever the locale ("Mar 05, 14:07"): the titles of dictated notes and
// meetings.
std::string local_title_time(std::chrono::system_clock::time_point when);

}  // namespace brindlow::dictation
