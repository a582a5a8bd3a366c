/*
 * Connects the front end's note and meeting commands to their two stores. Most entries are a short
 * lambda whose parameters are filled, in order, by the `state` and `arg` descriptors listed after
 * it; the lambda calls the manager or a helper in `commands`, and the outcome becomes the answer.
 * Records pass through `listed` or `single` to become JSON. The close and set-active entries
 * change the shared active target instead of a store. The two tables largely mirror each other, so
 * a change to one is worth checking against the other.
 */
#include "lib/notes_commands.h"

#include "actions/active_target.h"
#include "actions/meeting.h"
#include "commands/meetings.h"
#include "commands/notes.h"
#include "managers/meetings.h"
#include "managers/notes.h"

namespace brindlow::lib {

namespace {

using actions::ActiveMeetingId;
using actions::ActiveNoteId;
using managers::MeetingManager;
using managers::NoteManager;
using Notes = std::shared_ptr<NoteManager>;
using Meetings = std::shared_ptr<MeetingManager>;
using Ordered = nlohmann::ordered_json;

// Keeps the order the store returned and hands an error on unchanged.
template <class Entry>
Result<Ordered> listed(Result<std::vector<Entry>> entries) {
  if (entries.is_err()) return std::move(entries).take_error();
  // Made an array explicitly, because a default JSON value is null: with no entries the front end
  // gets [] and can loop over it without a special case.
  Ordered out = Ordered::array();
  for (const Entry& entry : *entries) out.push_back(managers::to_json(entry));
  return out;
}

// Used where a command creates or copies a record, so the front end receives the stored entry and
// need not fetch it again.
template <class Entry>
Result<Ordered> single(Result<Entry> entry) {
  if (entry.is_err()) return std::move(entry).take_error();
  return managers::to_json(*entry);
}

}  // namespace

std::vector<CommandEntry> note_commands() {
  std::vector<CommandEntry> c;
  // One descriptor, copied into each entry that works on the note store.
  const auto notes = state<NoteManager>("notes");
  // Synchronous entries run on the main thread, so their bodies should stay short; longer work
  // belongs on the blocking pool, as with `duplicate_meeting` below.
  c.push_back(command("get_notes", CommandMode::Sync, [](Notes n) { return listed(n->get_notes()); }, notes));
  // Title and content are both strings, so swapping the two descriptors would still compile and
  // would store each in the other's place. The same holds for the update commands.
  c.push_back(command(
      "create_note", CommandMode::Sync,
      [](Notes n, std::string title, std::string content) { return single(n->create_note(title, content)); }, notes,
      arg<std::string>("title"), arg<std::string>("content")));
  c.push_back(command(
      "duplicate_note", CommandMode::Sync,
      [](Notes n, std::int64_t id) { return single(commands::duplicate_note(*n, id)); }, notes,
      arg<std::int64_t>("id")));
  c.push_back(command(
      "update_note", CommandMode::Sync,
      [](Notes n, std::int64_t id, std::string title, std::string content) {
        return n->update_note(id, title, content);
      },
      notes, arg<std::int64_t>("id"), arg<std::string>("title"), arg<std::string>("content")));
  // The caller sends the wanted state, not a toggle, so repeating a call asks for the same result
  // again.
  c.push_back(command(
      "set_note_pinned", CommandMode::Sync,
      [](Notes n, std::int64_t id, bool pinned) { return commands::set_note_pinned(*n, id, pinned); }, notes,
      arg<std::int64_t>("id"), arg<bool>("pinned")));
  c.push_back(command(
      "set_note_archived", CommandMode::Sync,
      [](Notes n, std::int64_t id, bool archived) { return commands::set_note_archived(*n, id, archived); }, notes,
      arg<std::int64_t>("id"), arg<bool>("archived")));
  // The text goes to the store as it came; this layer applies no rule to category names.
  c.push_back(command(
      "set_note_category", CommandMode::Sync,
      [](Notes n, std::int64_t id, std::string category) { return n->set_category(id, category); }, notes,
      arg<std::int64_t>("id"), arg<std::string>("category")));
  c.push_back(command(
      "delete_note", CommandMode::Sync, [](Notes n, std::int64_t id) { return commands::delete_note(*n, id); }, notes,
      arg<std::int64_t>("id")));
  c.push_back(command(
      "search_notes", CommandMode::Sync,
      [](Notes n, std::string query) { return listed(commands::search_notes(*n, query)); }, notes,
      arg<std::string>("query")));
  // The format is passed on as plain text, and whatever `export_note` returns, error included, is
  // the answer.
  c.push_back(command(
      "export_note", CommandMode::Sync,
      [](Notes n, std::int64_t id, std::string format) { return commands::export_note(*n, id, format); }, notes,
      arg<std::int64_t>("id"), arg<std::string>("format")));
  // Empties the active target only; the note itself is not changed. It has the same effect as
  // `set_active_note` with a null id.
  c.push_back(command(
      "close_note", CommandMode::Sync, [](std::shared_ptr<ActiveNoteId> target) { target->set(std::nullopt); },
      state<ActiveNoteId>("target")));
  // An id of 7 makes note 7 the target, and null clears it. The store is not consulted.
  c.push_back(command(
      "set_active_note", CommandMode::Sync,
      [](std::shared_ptr<ActiveNoteId> target, std::optional<std::int64_t> id) { target->set(id); },
      state<ActiveNoteId>("target"), arg<std::optional<std::int64_t>>("id")));
  return c;
}

// Meeting counterpart of `note_commands`, with two differences: duplication runs on the blocking
// pool, and one entry detects the meeting application.
std::vector<CommandEntry> meeting_commands() {
  std::vector<CommandEntry> c;
  const auto meetings = state<MeetingManager>("meetings");
  c.push_back(command("get_meetings", CommandMode::Sync, [](Meetings m) { return listed(m->get_meetings()); },
                      meetings));
  // Descriptors match the lambda by position but the front end's arguments by name, which is why
  // "appName" can fill `app_name`.
  c.push_back(command(
      "create_meeting", CommandMode::Sync,
      [](Meetings m, std::string title, std::string app_name) { return single(m->create_meeting(title, app_name)); },
      meetings, arg<std::string>("title"), arg<std::string>("appName")));
  // A meeting can hold thousands of segments: copied off the main thread.
  c.push_back(on_blocking_pool(command(
      "duplicate_meeting", CommandMode::Async,
      [](Meetings m, std::int64_t id) { return single(commands::duplicate_meeting(*m, id)); }, meetings,
      arg<std::int64_t>("id"))));
  // Replaces title and transcript together, so the caller has to send both, even if just one has
  // changed.
  c.push_back(command(
      "update_meeting", CommandMode::Sync,
      [](Meetings m, std::int64_t id, std::string title, std::string transcript) {
        return m->update_meeting(id, title, transcript);
      },
      meetings, arg<std::int64_t>("id"), arg<std::string>("title"), arg<std::string>("transcript")));
  c.push_back(command(
      "set_meeting_pinned", CommandMode::Sync,
      [](Meetings m, std::int64_t id, bool pinned) { return commands::set_meeting_pinned(*m, id, pinned); }, meetings,
      arg<std::int64_t>("id"), arg<bool>("pinned")));
  c.push_back(command(
      "set_meeting_archived", CommandMode::Sync,
      [](Meetings m, std::int64_t id, bool archived) { return commands::set_meeting_archived(*m, id, archived); },
      meetings, arg<std::int64_t>("id"), arg<bool>("archived")));
  c.push_back(command(
      "set_meeting_category", CommandMode::Sync,
      [](Meetings m, std::int64_t id, std::string category) { return m->set_category(id, category); }, meetings,
      arg<std::int64_t>("id"), arg<std::string>("category")));
  c.push_back(command(
      "delete_meeting", CommandMode::Sync, [](Meetings m, std::int64_t id) { return commands::delete_meeting(*m, id); },
      meetings, arg<std::int64_t>("id")));
  c.push_back(command(
      "search_meetings", CommandMode::Sync,
      [](Meetings m, std::string query) { return listed(commands::search_meetings(*m, query)); }, meetings,
      arg<std::string>("query")));
  c.push_back(command(
      "export_meeting", CommandMode::Sync,
      [](Meetings m, std::int64_t id, std::string format) { return commands::export_meeting(*m, id, format); },
      meetings, arg<std::int64_t>("id"), arg<std::string>("format")));
  // Needs no store, only the app handle, which `app_handle()` supplies without an argument from
  // the front end.
  c.push_back(command(
      "detect_active_meeting_app", CommandMode::Sync,
      [](const shell::AppHandle& app) { return actions::detect_meeting_app(app); }, app_handle()));
  // Notes and meetings both use the name "target"; the type given to `state` tells them apart, so
  // closing a meeting leaves the active note as it is.
  c.push_back(command(
      "close_meeting", CommandMode::Sync, [](std::shared_ptr<ActiveMeetingId> target) { target->set(std::nullopt); },
      state<ActiveMeetingId>("target")));
  // Null clears the target, as `close_meeting` does; an id replaces the one set before.
  c.push_back(command(
      "set_active_meeting", CommandMode::Sync,
      [](std::shared_ptr<ActiveMeetingId> target, std::optional<std::int64_t> id) { target->set(id); },
      state<ActiveMeetingId>("target"), arg<std::optional<std::int64_t>>("id")));
  return c;
}

}  // namespace brindlow::lib
