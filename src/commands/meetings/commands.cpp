/*
 * Builds the declarations that make the meeting operations callable from the front end. Each one
 * joins a command name and its options to a small body and to the sources that fill the body's
 * parameters. The bodies hold no logic of their own: they pass the call to the store, to the
 * functions of entries and import, to the AI members or to the active-meeting target.
 */
#include "commands/meetings/commands.h"

#include "dictation/active_target.h"
#include "dictation/meeting.h"
#include "commands/meeting_ai_member.h"
#include "commands/meetings/entries.h"
#include "commands/meetings/import.h"
#include "command_kit/command_declaration.h"
#include "stores/meetings.h"
#include "speech/transcription.h"

namespace brindlow::commands::meetings {
namespace {

using dictation::ActiveMeetingId;
using command_kit::app_handle;
using command_kit::arg;
using command_kit::CommandMode;
using command_kit::declare;
using command_kit::record_answer;
using command_kit::record_list_answer;
using command_kit::state;
using stores::MeetingManager;
using Meetings = std::shared_ptr<MeetingManager>;

// Listed after a body, these sources fill its parameters by position, so their order has to follow
// the parameter list. The bodies take the shared pointer by value, which keeps the store alive
// until they return.
const auto MEETINGS = state<MeetingManager>("meetings");
const auto TARGET = state<ActiveMeetingId>("target");
// Goes with record_answer as MEETING_LIST goes with record_list_answer: a command that answers
// with meetings names the matching one as its result, and the two have to be changed together.
constexpr auto MEETING = command_kit::fallible_record<stores::meeting_entry_type>;
constexpr auto MEETING_LIST = command_kit::fallible_record_list<stores::meeting_entry_type>;

}  // namespace

// Calling this runs no command; it builds a fresh list on each call.
std::vector<command_kit::CommandDeclaration> declarations() {
  std::vector<command_kit::CommandDeclaration> c;
  c.push_back(declare({.name = "get_meetings", .result = MEETING_LIST},
                      [](Meetings m) { return record_list_answer(m->get_meetings()); }, MEETINGS));
  // Title and program name are both strings, so exchanging the two args would still compile and
  // silently store each in the other's place.
  c.push_back(declare(
      {.name = "create_meeting", .result = MEETING},
      [](Meetings m, std::string title, std::string app_name) {
        return record_answer(m->create_meeting(title, app_name));
      },
      MEETINGS, arg<std::string>("title"), arg<std::string>("app_name")));
  // A meeting can hold thousands of segments: copied off the main thread.
  c.push_back(declare({.name = "duplicate_meeting", .mode = CommandMode::Async, .result = MEETING, .blocking_pool = true},
                      [](Meetings m, std::int64_t id) { return record_answer(duplicate_meeting(*m, id)); }, MEETINGS,
                      arg<std::int64_t>("id")));
  // Title and transcript travel together, so the caller has to send both even when it changed only
  // one. As above, their order is not checked by the types.
  c.push_back(declare(
      {.name = "update_meeting"},
      [](Meetings m, std::int64_t id, std::string title, std::string transcript) {
        return m->update_meeting(id, title, transcript);
      },
      MEETINGS, arg<std::int64_t>("id"), arg<std::string>("title"), arg<std::string>("transcript")));
  // The wanted state comes with the call instead of being toggled, so a repeated call asks for the
  // same state again. Archiving works likewise.
  c.push_back(declare({.name = "set_meeting_pinned"},
                      [](Meetings m, std::int64_t id, bool pinned) { return m->set_pinned(id, pinned); },
                      MEETINGS, arg<std::int64_t>("id"), arg<bool>("pinned")));
  c.push_back(declare({.name = "set_meeting_archived"},
                      [](Meetings m, std::int64_t id, bool archived) { return m->set_archived(id, archived); },
                      MEETINGS, arg<std::int64_t>("id"), arg<bool>("archived")));
  c.push_back(declare({.name = "set_meeting_category"},
                      [](Meetings m, std::int64_t id, std::string category) { return m->set_category(id, category); },
                      MEETINGS, arg<std::int64_t>("id"), arg<std::string>("category")));
  c.push_back(declare({.name = "delete_meeting"}, [](Meetings m, std::int64_t id) { return m->remove(id); },
                      MEETINGS, arg<std::int64_t>("id")));
  c.push_back(declare({.name = "search_meetings", .result = MEETING_LIST},
                      [](Meetings m, std::string query) { return record_list_answer(search_meetings(*m, query)); },
                      MEETINGS, arg<std::string>("query")));
  // Only "md" selects Markdown; any other `format` is accepted and gives plain text.
  c.push_back(declare({.name = "export_meeting"},
                      [](Meetings m, std::int64_t id, std::string format) { return export_meeting(*m, id, format); },
                      MEETINGS, arg<std::int64_t>("id"), arg<std::string>("format")));
  // ai_member adds the asynchronous mode and the blocking pool. With MeetingManager as the store
  // it fills only the meetings of the context and leaves the notes pointer null, so only members
  // that work on meetings may be passed here.
  c.push_back(ai_member<MeetingManager>("summarize_meeting", "meetings", summarize_meeting));
  c.push_back(ai_member<MeetingManager>("extract_meeting_actions", "meetings", extract_meeting_actions));
  c.push_back(ai_member<MeetingManager>("generate_meeting_title", "meetings", generate_meeting_title));
  // Its body returns a list of strings where the three above return one; the helper deduces the
  // type of the body, so the same call serves.
  c.push_back(
      ai_member<MeetingManager>("generate_meeting_chapter_titles", "meetings", generate_meeting_chapter_titles));
  c.push_back(declare(
      {.name = "detect_active_meeting_app",
       .documentation = " Returns the name of the currently running meeting app, or `null` if none detected."},
      [](const shell::AppHandle& app) { return dictation::detect_meeting_app(app); }, app_handle()));
  // Clears the same ActiveMeetingId that set_active_meeting fills. It touches no stored meeting.
  c.push_back(declare(
      {.name = "close_meeting",
       .documentation = " Close the active meeting so the next `meeting_key` press starts a fresh one."},
      [](std::shared_ptr<ActiveMeetingId> t) { t->set(std::nullopt); }, TARGET));
  // The id is optional: without one the target is cleared, just as close_meeting does.
  c.push_back(declare({.name = "set_active_meeting"},
                      [](std::shared_ptr<ActiveMeetingId> t, std::optional<std::int64_t> id) { t->set(id); }, TARGET,
                      arg<std::optional<std::int64_t>>("id")));
  // The whole import (decoding, the model wait, a diariser download,
  // transcription and diarisation) runs on the blocking pool, one step after
  // the other on the same thread: a task awaited from there could queue
  // behind the very tasks that wait on it.
  c.push_back(command_kit::declare_with_paths(
      {.name = "transcribe_audio_to_meeting",
       .mode = CommandMode::Async,
       .result = MEETING,
       .documentation = " Import a WAV audio file and create a meeting with speaker diarization.\n"
                        " Downloads the Sortformer model on first use (~50 MB).",
       .blocking_pool = true},
      [](const AppPaths& paths) {
        // The outer function receives the paths and returns the real body. data_dir is copied into
        // that body because `paths` is only a reference, which the body may outlast.
        return [data_dir = paths.data_dir](Meetings meetings,
                                           std::shared_ptr<speech::TranscriptionManager> transcription,
                                           std::string path) {
          MeetingImportContext context;
          context.meetings = std::move(meetings);
          // Captures the shared pointer by value, so the transcription manager lives as long as
          // the context holds this function. The samples are moved along, which spares a copy of
          // the whole recording.
          context.transcribe = [transcription](std::vector<float> samples) {
            return transcription->transcribe_detailed_request(std::move(samples), std::nullopt);
          };
          context.data_dir = data_dir;
          return record_answer(transcribe_audio_to_meeting(context, path));
        };
      },
      MEETINGS, state<speech::TranscriptionManager>("transcription_manager"),
      arg<std::string>("path")));
  return c;
}

}  // namespace brindlow::commands::meetings
