#pragma once
// Note and meeting dictation as start-up wires it: the DictationSegmentSink
// that hands "note_key" / "meeting_key" texts to handle_note_segment /
// handle_meeting_segment, the two empty targets (ActiveNoteId,
// ActiveMeetingId) and the process list the meeting program is found in.

#include <memory>

#include "dictation/dictation_seams.h"
#include "os/process_list.h"
#include "shell/shell.h"

namespace brindlow::dictation {

std::shared_ptr<DictationSegmentSink> make_dictation_segment_sink();

// Registers the sink, both targets and `processes`. A state a test
// registered before keeps its place (the first registration of a type wins).
void register_dictation_segments(const shell::AppHandle& app, std::shared_ptr<os::ProcessList> processes);

}  // namespace brindlow::dictation
