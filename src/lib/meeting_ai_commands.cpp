/*
 * Binds the audio import and the AI actions on notes and meetings to their command names. Each
 * entry fetches its managers from shared state, packs them into a context and passes that to a
 * body in `commands::meeting_ai` or `commands::meeting_import`, whose result becomes the answer.
 * Every entry is wrapped in `on_blocking_pool`, because the bodies wait on engines and models and
 * would otherwise hold up a worker.
 */
#include "lib/meeting_ai_commands.h"

#include "commands/meeting_ai.h"
#include "commands/meeting_import.h"
#include "managers/meetings.h"
#include "managers/notes.h"
#include "managers/transcription.h"

namespace brindlow::lib {
namespace {

namespace ai = commands::meeting_ai;
namespace import = commands::meeting_import;
using managers::MeetingManager;
using managers::NoteManager;
using managers::TranscriptionManager;

constexpr const char* MEETINGS_KEY = "meeting_manager";
constexpr const char* NOTES_KEY = "note_manager";
constexpr const char* TRANSCRIPTION_KEY = "transcription_manager";

using MeetingsPtr = std::shared_ptr<MeetingManager>;
using NotesPtr = std::shared_ptr<NoteManager>;

// Callers fill just one of the two stores and pass null for the other, so a body registered
// through `meeting_member` must not touch `context.notes`, nor one from `note_member`
// `context.meetings`.
ai::AiContext ai_context(const shell::AppHandle& app, MeetingsPtr meetings, NotesPtr notes) {
  ai::AiContext context;
  context.app = app;
  context.meetings = std::move(meetings);
  context.notes = std::move(notes);
  return context;
}

// An import error is handed on unchanged; a stored meeting is answered as a whole record, its
// members in the order `to_json` inserts them.
Result<nlohmann::ordered_json> meeting_answer(Result<managers::MeetingEntry> meeting) {
  if (meeting.is_err()) return std::move(meeting).take_error();
  return managers::to_json(*meeting);
}

// A meeting member: the body over the meeting store alone.
// The members wait on a language model: on the blocking pool.
template <class F>
CommandEntry meeting_member(const char* name, F body) {
  // `body` is captured by value because the entry outlives this call. The descriptors after the
  // lambda fill its parameters by position: app handle, store, then "id".
  return on_blocking_pool(command(
      name, CommandMode::Async,
      [body](const shell::AppHandle& app, MeetingsPtr meetings, std::int64_t id) {
        return body(ai_context(app, std::move(meetings), nullptr), id);
      },
      app_handle(), state<MeetingManager>(MEETINGS_KEY), arg<std::int64_t>("id")));
}

// The note counterpart: the body gets the note store and a null meeting store.
template <class F>
CommandEntry note_member(const char* name, F body) {
  return on_blocking_pool(command(
      name, CommandMode::Async,
      [body](const shell::AppHandle& app, NotesPtr notes, std::int64_t id) {
        return body(ai_context(app, nullptr, std::move(notes)), id);
      },
      app_handle(), state<NoteManager>(NOTES_KEY), arg<std::int64_t>("id")));
}

}  // namespace

std::vector<CommandEntry> meeting_ai_commands(const AppPaths& paths) {
  std::vector<CommandEntry> out;
  // The whole import (decoding, the model wait, a diariser download,
  // transcription and diarisation) runs on the blocking pool, one step after
  // the other on the same thread: a task awaited from there could queue
  // behind the very tasks that wait on it.
  out.push_back(on_blocking_pool(command(
      "transcribe_audio_to_meeting", CommandMode::Async,
      [data_dir = paths.data_dir](MeetingsPtr meetings, std::shared_ptr<TranscriptionManager> transcription,
                                  std::string path) {
        import::MeetingImportContext context;
        context.meetings = std::move(meetings);
        // The import sees the speech engine just as this callback, which holds its own reference
        // to the manager.
        context.transcribe = [transcription](std::vector<float> samples) {
          return transcription->transcribe_detailed_request(std::move(samples), std::nullopt);
        };
        // Copied from `paths` when the table was built: the reference need not be valid any more
        // when the command runs.
        context.data_dir = data_dir;
        return meeting_answer(import::transcribe_audio_to_meeting(context, path));
      },
      state<MeetingManager>(MEETINGS_KEY), state<TranscriptionManager>(TRANSCRIPTION_KEY),
      arg<std::string>("path"))));
  out.push_back(meeting_member("generate_meeting_title", ai::generate_meeting_title));
  out.push_back(meeting_member("summarize_meeting", ai::summarize_meeting));
  out.push_back(meeting_member("extract_meeting_actions", ai::extract_meeting_actions));
  out.push_back(meeting_member("generate_meeting_chapter_titles", ai::generate_meeting_chapter_titles));
  out.push_back(note_member("generate_note_title", ai::generate_note_title));
  out.push_back(note_member("summarize_note", ai::summarize_note));
  out.push_back(note_member("extract_note_actions", ai::extract_note_actions));
  return out;
}

}  // namespace brindlow::lib
