/*
 * Adds a dictated text to the transcript of the active note and formats the local time that goes
 * into titles. Under the lock of the active id, the handler first updates the row that id names;
 * the number of changed rows tells it whether the note still exists. With no id set or no row
 * changed it creates a note, remembers its id and runs the same update on it.
 */
#include "dictation/note.h"

#include <fmt/format.h>

#include "dictation/active_target.h"
#include "dictation/dictation_seams.h"
#include "common/log.h"
#include "common/unicode.h"
#include "stores/notes.h"
#include "observability/runtime_observability.h"

namespace brindlow::dictation {

namespace {

const logging::Logger LOG("brindlow_app_lib::actions::note");

// Changed rows, so that a target whose row is gone can be told from one that
// took the text.
Result<std::int64_t> append_to_note(const stores::NoteManager& notes, std::int64_t id, const std::string& appended,
                                    std::int64_t now_ms) {
  auto db = notes.connect();
  if (db.is_err()) return std::move(db).take_error();
  // The text is joined on inside the statement, so no earlier transcript has to be read and
  // written back. The kind test makes an id that belongs to a meeting change 0 rows, the same as a
  // deleted one.
  return db->execute(
      "UPDATE meetings SET transcript = transcript || ?1, updated_at = ?2 WHERE id = ?3 AND kind = ?4", appended,
      now_ms, id, "note");
}

}  // namespace

std::string local_title_time(std::chrono::system_clock::time_point when) {
  // The month names are the product's, not the locale's: a French system
  // must still read "Mar 05, 14:07".
  static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  // A time that cannot be converted gives an empty string, so a note would be titled just "Note -
  // ".
  if (!localtime_r(&seconds, &local)) return {};
  // tm_mon counts from 0, so March is 2 and picks "Mar"; the zero-padded widths turn day 5, 9:07
  // into "Mar 05, 09:07".
  return fmt::format("{} {:02}, {:02}:{:02}", MONTHS[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min);
}

Result<void> handle_note_segment(const shell::AppHandle& app, const std::string& text) {
  const std::string trimmed(unicode::trim_white_space(text));
  if (trimmed.empty()) return ok();
  auto notes = app.try_state<stores::NoteManager>();
  if (!notes) {
    LOG.warn("note: NoteManager not found in app state");
    return err("NoteManager not found in app state");
  }
  auto target = app.try_state<ActiveNoteId>();
  if (!target) {
    LOG.warn("note: dictation target not registered");
    return err("note dictation target not registered");
  }
  auto clock = dictation_clock(app);
  const std::string appended = trimmed + "\n";

  return target->with([&](std::optional<std::int64_t>& active) -> Result<void> {
    if (active) {
      auto changed = append_to_note(*notes, *active, appended, stores::unix_millis(*clock));
      if (changed.is_err()) {
        LOG.warn("note: failed to append segment: {}", changed.error());
        return std::move(changed).take_error();
      }
      if (*changed > 0) {
        LOG.debug("note: appended segment to note #{}", *active);
        observability::emit_quietly(app, "note-segment-added", shell::Json{{"id", *active}, {"text", appended}});
        return ok();
      }
      // Deleted, or set to a meeting's id: writing nowhere would lose the
      // words, so the dictation starts a new note as if none were active.
      LOG.info("note: note #{} is gone; starting a new note", *active);
      active.reset();
    }
    const std::string title = "Note - " + local_title_time(clock->system_now());
    auto created = notes->create_note(title, "");
    if (created.is_err()) {
      LOG.warn("note: failed to create note: {}", created.error());
      return std::move(created).take_error();
    }
    LOG.debug("note: created note #{}", created->id);
    // Remembered before the text is written: if the update fails, the next dictation goes to this
    // note and no second empty one is created.
    active = created->id;
    observability::emit_quietly(app, "note-created", stores::to_json(*created));
    auto changed = append_to_note(*notes, created->id, appended, stores::unix_millis(*clock));
    // Zero rows right after the creation is turned into an error rather than another new note, so
    // the run ends after one attempt.
    if (changed.is_ok() && *changed == 0) changed = err("note #" + std::to_string(created->id) + " vanished");
    if (changed.is_err()) {
      LOG.warn("note: failed to append segment: {}", changed.error());
      return std::move(changed).take_error();
    }
    LOG.debug("note: appended segment to note #{}", created->id);
    observability::emit_quietly(app, "note-segment-added", shell::Json{{"id", created->id}, {"text", appended}});
    return ok();
  });
}

}  // namespace brindlow::dictation
