#include "commands/notes/commands.h"

#include "actions/active_target.h"
#include "commands/meetings/ai.h"
#include "commands/notes/entries.h"
#include "lib/command_declaration.h"
#include "managers/notes.h"

namespace brindlow::commands::notes {
namespace {

using actions::ActiveNoteId;
using lib::app_handle;
using lib::arg;
using lib::CommandMode;
using lib::declare;
using lib::record_answer;
using lib::record_list_answer;
using lib::state;
using managers::NoteManager;
using Notes = std::shared_ptr<NoteManager>;

const auto NOTES = state<NoteManager>("notes");
const auto TARGET = state<ActiveNoteId>("target");
constexpr auto NOTE = lib::fallible_record<managers::note_entry_type>;
constexpr auto NOTE_LIST = lib::fallible_record_list<managers::note_entry_type>;

// An AI member: waits on a language model, so on the blocking pool.
template <class F>
lib::CommandDeclaration ai_member(std::string_view name, F body) {
  return declare(
      {.name = name, .mode = CommandMode::Async, .blocking_pool = true},
      [body](const shell::AppHandle& app, Notes notes, std::int64_t id) {
        meeting_ai::AiContext context;
        context.app = app;
        context.notes = std::move(notes);
        return body(context, id);
      },
      app_handle(), state<NoteManager>("note_manager"), arg<std::int64_t>("id"));
}

}  // namespace

std::vector<lib::CommandDeclaration> declarations() {
  std::vector<lib::CommandDeclaration> c;
  // The listing and the search read every note: their cost grows with what
  // is stored, so they run off the main thread.
  c.push_back(declare({.name = "get_notes", .mode = CommandMode::Async, .result = NOTE_LIST, .blocking_pool = true},
                      [](Notes n) { return record_list_answer(n->get_notes()); }, NOTES));
  c.push_back(declare(
      {.name = "create_note", .result = NOTE},
      [](Notes n, std::string title, std::string content) { return record_answer(n->create_note(title, content)); },
      NOTES, arg<std::string>("title"), arg<std::string>("content")));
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
                      [](Notes n, std::int64_t id, bool pinned) { return set_note_pinned(*n, id, pinned); }, NOTES,
                      arg<std::int64_t>("id"), arg<bool>("pinned")));
  c.push_back(declare({.name = "set_note_archived"},
                      [](Notes n, std::int64_t id, bool archived) { return set_note_archived(*n, id, archived); },
                      NOTES, arg<std::int64_t>("id"), arg<bool>("archived")));
  c.push_back(declare({.name = "set_note_category"},
                      [](Notes n, std::int64_t id, std::string category) { return n->set_category(id, category); },
                      NOTES, arg<std::int64_t>("id"), arg<std::string>("category")));
  c.push_back(declare({.name = "delete_note"}, [](Notes n, std::int64_t id) { return delete_note(*n, id); }, NOTES,
                      arg<std::int64_t>("id")));
  c.push_back(declare({.name = "search_notes", .mode = CommandMode::Async, .result = NOTE_LIST, .blocking_pool = true},
                      [](Notes n, std::string query) { return record_list_answer(search_notes(*n, query)); }, NOTES,
                      arg<std::string>("query")));
  c.push_back(declare({.name = "export_note"},
                      [](Notes n, std::int64_t id, std::string format) { return export_note(*n, id, format); }, NOTES,
                      arg<std::int64_t>("id"), arg<std::string>("format")));
  c.push_back(ai_member("summarize_note", meeting_ai::summarize_note));
  c.push_back(ai_member("extract_note_actions", meeting_ai::extract_note_actions));
  c.push_back(ai_member("generate_note_title", meeting_ai::generate_note_title));
  c.push_back(declare({.name = "close_note"}, [](std::shared_ptr<ActiveNoteId> t) { t->set(std::nullopt); }, TARGET));
  c.push_back(declare({.name = "set_active_note"},
                      [](std::shared_ptr<ActiveNoteId> t, std::optional<std::int64_t> id) { t->set(id); }, TARGET,
                      arg<std::optional<std::int64_t>>("id")));
  return c;
}

}  // namespace brindlow::commands::notes
