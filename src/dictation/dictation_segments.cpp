/*
 * Connects dictated segments to the free functions that handle them: the sink forwards both kinds
 * of text unchanged and passes their Result back. Registration puts the sink under its interface
 * type, beside the two targets, and leaves out a null process list.
 */
#include "dictation/dictation_segments.h"

#include "dictation/active_target.h"
#include "dictation/meeting.h"
#include "dictation/note.h"

namespace brindlow::dictation {

namespace {

class NotesAndMeetingsSink final : public DictationSegmentSink {
 public:
  Result<void> handle_note_segment(const shell::AppHandle& app, const std::string& text) override {
    // The qualifier is needed: unqualified, the name would find this member and call itself
    // without end.
    return dictation::handle_note_segment(app, text);
  }
  Result<void> handle_meeting_segment(const shell::AppHandle& app, const std::string& text) override {
    return dictation::handle_meeting_segment(app, text);
  }
};

}  // namespace

std::shared_ptr<DictationSegmentSink> make_dictation_segment_sink() { return std::make_shared<NotesAndMeetingsSink>(); }

}  // namespace brindlow::dictation

namespace brindlow::dictation {

void register_dictation_segments(const shell::AppHandle& app, std::shared_ptr<os::ProcessList> processes) {
  app.manage<DictationSegmentSink>(make_dictation_segment_sink());
  app.manage(std::make_shared<ActiveNoteId>());
  app.manage(std::make_shared<ActiveMeetingId>());
  if (processes) app.manage<os::ProcessList>(std::move(processes));
}

}  // namespace brindlow::dictation
