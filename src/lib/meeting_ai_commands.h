#pragma once
// The front-end commands of the meeting audio import and of the AI titles,
// summaries, action items and chapter titles of notes and meetings. All are
// asynchronous: each waits on the speech engine, the diariser, the model hub
// or a language model, and runs on the runtime, never the main thread.

#include <vector>

#include "common/app_paths.h"
#include "lib/invoke_handler.h"

namespace brindlow::lib {

// transcribe_audio_to_meeting, generate_meeting_title, summarize_meeting,
// extract_meeting_actions, generate_meeting_chapter_titles,
// generate_note_title, summarize_note, extract_note_actions. `paths` gives
// the application data folder the diarisation model lives in.
std::vector<CommandEntry> meeting_ai_commands(const AppPaths& paths);

}  // namespace brindlow::lib
