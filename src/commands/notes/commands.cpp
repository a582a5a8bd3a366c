/*
 * Builds the list of command declarations through which the front end reaches the note store and
 * the dictation target. Each declare call pairs a name and options with a small lambda and a list
 * of sources, and those sources fill the lambda's parameters by position: shared state first, then
 * the named arguments. The lambdas only forward, to NoteManager, to the free functions over it, or
 * to ActiveNoteId.
 */
#include "commands/notes/commands.h"

#include "dictation/active_target.h"
#include "commands/meeting_ai_member.h"
#include "commands/notes/entries.h"
#include "command_kit/command_declaration.h"
#include "stores/notes.h"

namespace brindlow::commands::notes {
namespace {

using dictation::ActiveNoteId;
using command_kit::arg;
using command_kit::CommandMode;
using command_kit::declare;
using command_kit::record_answer;
using command_kit::record_list_answer;
using command_kit::state;
using stores::NoteManager;
using Notes = std::shared_ptr<NoteManager>;

// Hands a handler its own shared_ptr to the store, so the store stays alive for as long as the
// handler runs, including on the blocking pool.
const auto NOTES = state<NoteManager>("notes");
const auto TARGET = state<ActiveNoteId>("target");
// Result descriptions for the commands that answer with notes. Each goes with its own wrapper in
// the lambda: record_answer for NOTE, record_list_answer for NOTE_LIST.
constexpr auto NOTE = command_kit::fallible_record<stores::note_entry_type>;
constexpr auto NOTE_LIST = command_kit::fallible_record_list<stores::note_entry_type>;

}  // namespace

std::vector<command_kit::CommandDeclaration> declarations() {
  std::vector<command_kit::CommandDeclaration> c;
  // The listing and the search read every note: their cost grows with what
  // is stored, so they run off the main thread.
  c.push_back(declare({.name = "get_notes", .mode = CommandMode::Async, .result = NOTE_LIST, .blocking_pool = true},
                      [](Notes n) { return record_list_answer(n->get_notes()); }, NOTES));
  // Title and content are both strings, so swapping the two arg entries would still compile and
  // would store them crossed.
  c.push_back(declare(
      {.name = "create_note", .result = NOTE},
      [](Notes n, std::string title, std::string content) { return record_answer(n->create_note(title, content)); },
      NOTES, arg<std::string>("title"), arg<std::string>("content")));
  // A copy takes several store calls, so the lambda goes through duplicate_note, which chains them
  // and returns the finished record.
  c.push_back(declare({.name = "duplicate_note", .result = NOTE},
                      [](Notes n, std::int64_t id) { return record_answer(duplicate_note(*n, id)); }, NOTES,
                      arg<std::int64_t>("id")));
  c.push_back(declare(
      {.name = "update_note"},
      [](Notes n, std::int64_t id, std::string title, std::string content) {
        return n->update_note(id, title, content);
      },
      NOTES, arg<std::int64_t>("id"), arg<std::string>("title"), arg<std::string>("content")));
  c.push_back(declare({.name = "set_note_pinned"},
                      [](Notes n, std::int64_t id, bool pinned) { return n->set_pinned(id, pinned); }, NOTES,
                      arg<std::int64_t>("id"), arg<bool>("pinned")));
  c.push_back(declare({.name = "set_note_archived"},
                      [](Notes n, std::int64_t id, bool archived) { return n->set_archived(id, archived); },
                      NOTES, arg<std::int64_t>("id"), arg<bool>("archived")));
  c.push_back(declare({.name = "set_note_category"},
                      [](Notes n, std::int64_t id, std::string category) { return n->set_category(id, category); },
                      NOTES, arg<std::int64_t>("id"), arg<std::string>("category")));
  c.push_back(declare({.name = "delete_note"}, [](Notes n, std::int64_t id) { return n->remove(id); }, NOTES,
                      arg<std::int64_t>("id")));
  c.push_back(declare({.name = "search_notes", .mode = CommandMode::Async, .result = NOTE_LIST, .blocking_pool = true},
                      [](Notes n, std::string query) { return record_list_answer(search_notes(*n, query)); }, NOTES,
                      arg<std::string>("query")));
  c.push_back(declare({.name = "export_note"},
                      [](Notes n, std::int64_t id, std::string format) { return export_note(*n, id, format); }, NOTES,
                      arg<std::int64_t>("id"), arg<std::string>("format")));
  // The three AI commands share one helper and name the same state type and "notes" label as
  // NOTES.
  c.push_back(ai_member<NoteManager>("summarize_note", "notes", summarize_note));
  c.push_back(ai_member<NoteManager>("extract_note_actions", "notes", extract_note_actions));
  c.push_back(ai_member<NoteManager>("generate_note_title", "notes", generate_note_title));
  // Has the same effect as set_active_note without an id: both pass nullopt to the target.
  c.push_back(declare({.name = "close_note"}, [](std::shared_ptr<ActiveNoteId> t) { t->set(std::nullopt); }, TARGET));
  // An id of 7 makes note 7 the target, while an absent id clears it.
  c.push_back(declare({.name = "set_active_note"},
                      [](std::shared_ptr<ActiveNoteId> t, std::optional<std::int64_t> id) { t->set(id); }, TARGET,
                      arg<std::optional<std::int64_t>>("id")));
  return c;
}

}  // namespace brindlow::commands::notes
