/*
 * Stores meetings and their timed segments in the SQLite file that notes also use, telling the two
 * apart by the kind column. Each operation opens its own connection through the shared base, runs
 * its statements and returns either a value or the first error. A segment's text is kept twice, as
 * its own row and at the end of the meeting's transcript, so the appends write both in one
 * transaction. Reads turn rows into entries by column position and then attach the segments.
 * Title-only updates and the catalogue descriptions of the entries follow at the end.
 */
#include "stores/meetings.h"

#include "common/catalogue/catalogue.h"

#include <unordered_map>
#include <utility>

#include "common/debug_text.h"
#include "common/log.h"

namespace brindlow::stores {

namespace {

const logging::Logger LOG("brindlow_app_lib::managers::meetings");

// The column order is a contract with read_meeting, which reads by index: a column added in the
// middle shifts each index after it. The WHERE and ORDER BY parts are appended by the callers.
constexpr const char* MEETING_COLUMNS =
    "SELECT id, title, app_name, transcript, category, is_pinned, is_archived, summary, action_items, created_at, "
    "updated_at FROM meetings";

// The braces give each use its own `value`, so the macro can be repeated within one function. It
// expects a statement named `row` in scope and returns from the enclosing function on the first
// column that cannot be read.
#define BRINDLOW_READ(field, getter, index)                   \
  {                                                           \
    auto value = row.getter(index);                           \
    if (value.is_err()) return std::move(value).take_error(); \
    field = std::move(*value);                                \
  }

// Leaves `segments` empty, because they live in another table; get_meetings and get_meeting_by_id
// fill them afterwards.
Result<MeetingEntry> read_meeting(const sqlite::Statement& row) {
  MeetingEntry m;
  BRINDLOW_READ(m.id, get_int64, 0)
  BRINDLOW_READ(m.title, get_text, 1)
  BRINDLOW_READ(m.app_name, get_text, 2)
  BRINDLOW_READ(m.transcript, get_text, 3)
  BRINDLOW_READ(m.category, get_text, 4)
  BRINDLOW_READ(m.is_pinned, get_bool, 5)
  BRINDLOW_READ(m.is_archived, get_bool, 6)
  BRINDLOW_READ(m.summary, get_text, 7)
  BRINDLOW_READ(m.action_items, get_text, 8)
  BRINDLOW_READ(m.created_at, get_int64, 9)
  BRINDLOW_READ(m.updated_at, get_int64, 10)
  return m;
}

// Expects id, meeting_id, timestamp_ms, content and speaker at columns 0 to 4, the order selected
// by both load_segments and get_meetings.
Result<MeetingSegmentEntry> read_segment(const sqlite::Statement& row) {
  MeetingSegmentEntry s;
  BRINDLOW_READ(s.id, get_int64, 0)
  BRINDLOW_READ(s.meeting_id, get_int64, 1)
  BRINDLOW_READ(s.timestamp_ms, get_int64, 2)
  BRINDLOW_READ(s.content, get_text, 3)
  BRINDLOW_READ(s.speaker, get_text, 4)
  return s;
}

#undef BRINDLOW_READ

}  // namespace

Result<MeetingEntry> read_meeting_row(const sqlite::Statement& row) { return read_meeting(row); }

// ordered_json keeps keys in the order they are assigned, so the order of these lines is the order
// in the output. The keys match the fields listed in meeting_segment_entry_type.
nlohmann::ordered_json to_json(const MeetingSegmentEntry& s) {
  nlohmann::ordered_json j;
  j["id"] = s.id;
  j["meeting_id"] = s.meeting_id;
  j["timestamp_ms"] = s.timestamp_ms;
  j["content"] = s.content;
  j["speaker"] = s.speaker;
  return j;
}

nlohmann::ordered_json to_json(const MeetingEntry& m) {
  // Starting from an explicit array makes a meeting without segments come out as [] and not as
  // null, which a default-constructed value would give.
  nlohmann::ordered_json segments = nlohmann::ordered_json::array();
  for (const auto& s : m.segments) segments.push_back(to_json(s));
  nlohmann::ordered_json j;
  j["id"] = m.id;
  j["title"] = m.title;
  j["app_name"] = m.app_name;
  j["transcript"] = m.transcript;
  j["category"] = m.category;
  j["is_pinned"] = m.is_pinned;
  j["is_archived"] = m.is_archived;
  j["summary"] = m.summary;
  j["action_items"] = m.action_items;
  j["segments"] = std::move(segments);
  j["created_at"] = m.created_at;
  j["updated_at"] = m.updated_at;
  return j;
}

// The "meeting" passed here is the kind that the base's row updates and deletes filter on, so
// those calls cannot touch a note.
MeetingManager::MeetingManager(NotesOptions options) : MeetingsDbRows(options, "meeting") {}

// A manager is handed out only after prepare_database has succeeded. That includes the case where
// the file belongs to a newer build: creation still succeeds then, and each later connect()
// returns the stored message instead.
Result<std::shared_ptr<MeetingManager>> MeetingManager::create(NotesOptions options) {
  if (options.data_dir.empty()) return err("Could not resolve the application data folder: no home folder");
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<MeetingManager> manager(new MeetingManager(std::move(options)));
  LOG.info("Initializing meetings database at {}", debug_quoted(manager->db_path_.string()));
  BRINDLOW_TRY(manager->prepare_database(LOG.target(), "meetings"));
  LOG.debug("Meetings database initialized");
  return manager;
}

// Runs on the caller's connection. An id without segments gives an empty list and no error, so a
// caller that needs the meeting to exist must check that itself, as get_meeting_by_id does.
Result<std::vector<MeetingSegmentEntry>> MeetingManager::load_segments(sqlite::Connection& db,
                                                                       std::int64_t meeting_id) {
  auto statement = db.prepare(
      "SELECT id, meeting_id, timestamp_ms, content, COALESCE(speaker, '') as speaker FROM meeting_segments "
      "WHERE meeting_id = ?1 ORDER BY timestamp_ms ASC, id ASC");
  if (statement.is_err()) return std::move(statement).take_error();
  BRINDLOW_TRY(statement->bind(1, meeting_id));
  std::vector<MeetingSegmentEntry> segments;
  for (;;) {
    auto row = statement->step();
    if (row.is_err()) return std::move(row).take_error();
    if (!*row) return segments;
    auto segment = read_segment(*statement);
    if (segment.is_err()) return std::move(segment).take_error();
    segments.push_back(std::move(*segment));
  }
}

Result<MeetingEntry> MeetingManager::create_meeting(const std::string& title, const std::string& app_name) const {
  auto db = connect();
  if (db.is_err()) return std::move(db).take_error();
  // One reading of the clock serves both columns and the returned entry, so created_at and
  // updated_at start out equal.
  const std::int64_t now = now_ms();
  auto inserted = db->execute(
      "INSERT INTO meetings (title, app_name, transcript, created_at, updated_at, kind) "
      "VALUES (?1, ?2, '', ?3, ?4, 'meeting')",
      title, app_name, now, now);
  if (inserted.is_err()) return std::move(inserted).take_error();
  // The entry is built from the arguments without reading the row back. The fields left alone
  // here, such as category and is_pinned, have defaults equal to the column defaults in
  // MEETINGS_SCHEMA_STEPS; a change to one side needs the same change on the other.
  MeetingEntry meeting;
  meeting.id = db->last_insert_rowid();
  meeting.title = title;
  meeting.app_name = app_name;
  meeting.created_at = now;
  meeting.updated_at = now;
  return meeting;
}

Result<MeetingSegmentEntry> MeetingManager::append_segment_with_speaker(std::int64_t meeting_id,
                                                                        const std::string& content,
                                                                        std::int64_t timestamp_ms,
                                                                        const std::string& speaker) const {
  auto db = connect();
  if (db.is_err()) return std::move(db).take_error();
  // Transcript and segments must not drift apart when the second write fails.
  auto transaction = sqlite::Transaction::begin(*db);
  if (transaction.is_err()) return std::move(transaction).take_error();
  // Texts are joined without a separator: a transcript "Hello" and a content "there" become
  // "Hellothere", so any space must already be in `content`.
  auto changed = db->execute(
      "UPDATE meetings SET transcript = transcript || ?1, updated_at = ?2 WHERE id = ?3 AND kind = 'meeting'",
      content, now_ms(), meeting_id);
  if (changed.is_err()) return std::move(changed).take_error();
  // No changed row means that no meeting has this id. Leaving here, before the insert, keeps a
  // segment from being attached to a note, whose id would satisfy the foreign key.
  if (*changed == 0) return err(sqlite::NO_ROWS_MESSAGE);
  auto inserted = db->execute(
      "INSERT INTO meeting_segments (meeting_id, timestamp_ms, content, speaker) VALUES (?1, ?2, ?3, ?4)",
      meeting_id, timestamp_ms, content, speaker);
  if (inserted.is_err()) return std::move(inserted).take_error();
  // The row id is read straight after the insert and on the same connection, since SQLite tracks
  // the last inserted id per connection.
  MeetingSegmentEntry segment{db->last_insert_rowid(), meeting_id, timestamp_ms, content, speaker};
  BRINDLOW_TRY(transaction->commit());
  return segment;
}

// Only timestamp_ms, content and speaker are taken from the input. The id and meeting_id of each
// given segment are ignored, and the returned copies carry the new row ids and the `meeting_id`
// argument.
Result<std::vector<MeetingSegmentEntry>> MeetingManager::append_segments_with_speaker(
    std::int64_t meeting_id, const std::vector<MeetingSegmentEntry>& segments) const {
  std::vector<MeetingSegmentEntry> stored;
  if (segments.empty()) return stored;
  auto db = connect();
  if (db.is_err()) return std::move(db).take_error();
  auto transaction = sqlite::Transaction::begin(*db);
  if (transaction.is_err()) return std::move(transaction).take_error();
  // The meeting is checked first; its transcript grows at the end by the
  // text of the segments that went in.
  auto found = db->execute("UPDATE meetings SET updated_at = ?1 WHERE id = ?2 AND kind = 'meeting'", now_ms(),
                           meeting_id);
  if (found.is_err()) return std::move(found).take_error();
  if (*found == 0) return err(sqlite::NO_ROWS_MESSAGE);
  auto insert = db->prepare(
      "INSERT INTO meeting_segments (meeting_id, timestamp_ms, content, speaker) VALUES (?1, ?2, ?3, ?4)");
  if (insert.is_err()) return std::move(insert).take_error();
  stored.reserve(segments.size());
  // Holds the error of the first segment that could not be stored, so that the transcript update
  // and the commit can still run for those before it.
  std::optional<Error> refused;
  std::size_t length = 0;
  for (const auto& segment : segments) {
    auto bound = insert->bind_all(meeting_id, segment.timestamp_ms, segment.content, segment.speaker);
    // A failed bind and a failed run end up in the same result, so one check handles both.
    auto ran = bound.is_ok() ? insert->run() : std::move(bound);
    if (ran.is_err()) {
      refused = std::move(ran).take_error();
      break;
    }
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so this must
    // come before the next round's bind_all.
    insert->reset();
    stored.push_back({db->last_insert_rowid(), meeting_id, segment.timestamp_ms, segment.content, segment.speaker});
    length += segment.content.size();
  }
  // Built from `stored` and not from the input, so the transcript gains exactly the text of the
  // rows that went in. The total length was summed in the loop so that the string is allocated
  // once.
  if (!stored.empty()) {
    std::string appended;
    appended.reserve(length);
    for (const auto& segment : stored) appended += segment.content;
    // The kind needs no second test, because the update at the start of this transaction has
    // already matched the id as a meeting.
    auto grown = db->execute("UPDATE meetings SET transcript = transcript || ?1 WHERE id = ?2", appended, meeting_id);
    if (grown.is_err()) return std::move(grown).take_error();
  }
  // Commits even after a refusal. With segments "a", "b" and a refused "c", two rows and the text
  // "ab" are kept, and the caller then gets the error of "c" and not the stored list. If the first
  // one is refused, only the new updated_at is kept.
  BRINDLOW_TRY(transaction->commit());
  if (refused) return std::move(*refused);
  return stored;
}

Result<std::vector<MeetingEntry>> MeetingManager::get_meetings() const {
  auto db = connect();
  if (db.is_err()) return std::move(db).take_error();
  auto statement = db->prepare(std::string(MEETING_COLUMNS) +
                               " WHERE kind = 'meeting' ORDER BY is_archived ASC, is_pinned DESC, updated_at DESC");
  if (statement.is_err()) return std::move(statement).take_error();
  std::vector<MeetingEntry> meetings;
  for (;;) {
    auto row = statement->step();
    if (row.is_err()) return std::move(row).take_error();
    if (!*row) break;
    auto meeting = read_meeting(*statement);
    if (meeting.is_err()) return std::move(meeting).take_error();
    meetings.push_back(std::move(*meeting));
  }
  // One pass over the segments: a query per meeting scans the whole segment
  // table each time (meeting_id has no index), which for a long list of
  // meetings held the page for seconds.
  std::unordered_map<std::int64_t, std::size_t> position;
  // Maps a meeting's id to its index in `meetings`: ids 7 and 3 in list order give 7 -> 0 and 3 ->
  // 1. The indexes stay valid because the vector is not changed in size or order from here on.
  position.reserve(meetings.size());
  for (std::size_t i = 0; i < meetings.size(); ++i) position.emplace(meetings[i].id, i);
  // Sorting by time within each meeting means that plain push_back leaves each meeting's list in
  // timestamp order, with ties broken by id.
  auto segments = db->prepare(
      "SELECT id, meeting_id, timestamp_ms, content, COALESCE(speaker, '') as speaker FROM meeting_segments "
      "ORDER BY meeting_id ASC, timestamp_ms ASC, id ASC");
  if (segments.is_err()) return std::move(segments).take_error();
  for (;;) {
    auto row = segments->step();
    if (row.is_err()) return std::move(row).take_error();
    if (!*row) break;
    auto segment = read_segment(*segments);
    if (segment.is_err()) return std::move(segment).take_error();
    // A segment whose meeting is not in the list is skipped.
    if (auto it = position.find(segment->meeting_id); it != position.end()) {
      meetings[it->second].segments.push_back(std::move(*segment));
    }
  }
  return meetings;
}

Result<MeetingEntry> MeetingManager::get_meeting_by_id(std::int64_t id) const {
  auto db = connect();
  if (db.is_err()) return std::move(db).take_error();
  auto statement = db->prepare(std::string(MEETING_COLUMNS) + " WHERE id = ?1 AND kind = 'meeting'");
  if (statement.is_err()) return std::move(statement).take_error();
  BRINDLOW_TRY(statement->bind(1, id));
  auto row = statement->step();
  if (row.is_err()) return std::move(row).take_error();
  if (!*row) return err(sqlite::NO_ROWS_MESSAGE);
  auto meeting = read_meeting(*statement);
  if (meeting.is_err()) return std::move(meeting).take_error();
  // Only one step was taken, so the statement is still on its row. The reset ends that read before
  // the next query and must come after read_meeting, which needs the current row.
  statement->reset();
  auto segments = load_segments(*db, id);
  if (segments.is_err()) return std::move(segments).take_error();
  meeting->segments = std::move(*segments);
  return meeting;
}

// ---- Title-only writes (AI titles) ----

namespace {

// Shared by the two title updates, which differ only in the kind they match. The time comes from
// the caller's clock and not from the one held by `rows`.
Result<void> update_title_of_kind(const MeetingsDbRows& rows, std::int64_t id, const std::string& title,
                                  const Clock& clock, const char* kind) {
  auto db = rows.connect();
  if (db.is_err()) return std::move(db).take_error();
  auto changed = db->execute("UPDATE meetings SET title = ?1, updated_at = ?2 WHERE id = ?3 AND kind = ?4", title,
                             unix_millis(clock), id, kind);
  if (changed.is_err()) return std::move(changed).take_error();
  return ok();
}

}  // namespace

Result<void> update_meeting_title(const MeetingManager& meetings, std::int64_t id, const std::string& title,
                                  const Clock& clock) {
  return update_title_of_kind(meetings, id, title, clock, "meeting");
}

Result<void> update_note_title(const NoteManager& notes, std::int64_t id, const std::string& title,
                               const Clock& clock) {
  return update_title_of_kind(notes, id, title, clock, "note");
}

// The function-local static is built once, on the first call, and lives until the program ends, so
// the returned reference stays valid. The field list mirrors the keys and order of to_json for a
// meeting; change both together. Segments are described as a list of references to the segment
// type.
const catalogue::NamedType& meeting_entry_type() {
  static const catalogue::NamedType TYPE{
      "MeetingEntry", "", {"src/stores/meetings.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("MeetingEntry", {
            {"id", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"title", catalogue::string_type()},
            {"app_name", catalogue::string_type()},
            {"transcript", catalogue::string_type()},
            {"category", catalogue::string_type()},
            {"is_pinned", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"is_archived", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"summary", catalogue::string_type()},
            {"action_items", catalogue::string_type()},
            {"segments", catalogue::list_of(catalogue::describe_reference(registry, meeting_segment_entry_type()))},
            {"created_at", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"updated_at", catalogue::primitive(catalogue::PrimitiveKind::I64)},
        });
      }};
  return TYPE;
}

// Has to stay in step with to_json for a segment, which writes the same five keys.
const catalogue::NamedType& meeting_segment_entry_type() {
  static const catalogue::NamedType TYPE{
      "MeetingSegmentEntry", "", {"src/stores/meetings.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("MeetingSegmentEntry", {
            {"id", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"meeting_id", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"timestamp_ms", catalogue::primitive(catalogue::PrimitiveKind::I64)},
            {"content", catalogue::string_type()},
            {"speaker", catalogue::string_type()},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::stores
