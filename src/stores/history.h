#pragma once
// HistoryManager: every finished dictation as a row of "history.db" (table
// transcription_history) and, when the user allows it, a 16 kHz mono 16-bit
// WAV file in the folder "recordings" beside it.
//
// Ownership and threads: the manager holds only paths and the facilities it
// was given; it keeps no connection or cache. Every operation opens its own
// connection (busy timeout 5,000 ms) and drops it when it returns, so the
// operations may be called from any thread at the same time; SQLite's file
// locking orders the writers. Each statement commits on its own.
//
// A dictation whose row cannot be written (the file read-only, locked past
// the timeout, damaged) is kept in "history_pending.json" in the data folder,
// its recording beside the others, and goes into the table at the next
// successful save or start. One lock, pending_mutex_, orders the reads and
// rewrites of that file; it is held across the inserts of those entries and
// never across a callback.
//
// Every dictation whose row could not be written is also held in memory for
// the session (with its audio, when the recording could not be written
// either): the lists answer it first, under a negative id, as not saved yet,
// and its save is tried again at the next dictation, every retry_interval
// while any is held, and at exit (save_held_entries). When the pending file
// could not take it either, memory is its only copy.
//
// Errors are the SQLite library's or the file system's message text,
// unchanged, except the two file-name messages of get_audio_file_path and a
// save whose row was kept outside the table, whose error says where.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/result.h"
#include "stores/damaged_database.h"
#include "speech/transcription_confidence.h"
#include "settings/recording.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::sqlite { class Connection; }

namespace brindlow::json {
template <class T>
class Record;
}

namespace brindlow::stores {

struct HistoryEntry {
  std::int64_t id = 0;
  std::string file_name;    // "" when no audio was kept; "file::..." for imports
  std::int64_t timestamp = 0;  // Unix seconds, UTC
  bool saved = false;
  std::string title;
  std::string transcription_text;
  std::optional<std::string> post_processed_text;
  std::optional<std::string> post_process_prompt;
  std::optional<std::uint8_t> post_process_action_key;
  std::optional<std::string> model_name;
  std::optional<speech::TranscriptionConfidencePayload> confidence_payload;

  // The front-end form, also the JSON export's: keys in field order, absent
  // values as null.
  static const json::Record<HistoryEntry>& json_record();
};

// The front-end form, from the field table.
nlohmann::ordered_json to_json(const HistoryEntry& entry);

using settings::RecordingRetentionPeriod;

// What the history reads of the settings, fresh at each use.
struct HistorySettings {
  bool save_audio_recordings = false;
  RecordingRetentionPeriod recording_retention_period = RecordingRetentionPeriod::Weeks2;
};

// Local broken-down time of a Unix timestamp, or nothing when it lies
// outside the calendar the conversion can represent.
using LocalTimeFn = std::function<std::optional<std::tm>(std::int64_t unix_seconds)>;
// localtime_r with the process's time zone (TZ).
std::optional<std::tm> system_local_time(std::int64_t unix_seconds);

// "%B %e, %Y - %l:%M%p" in English, e.g. "March  5, 2025 -  3:07PM";
// "Recording <ts>" when the time cannot be converted.
std::string format_history_title(std::int64_t unix_seconds, const LocalTimeFn& to_local_time);

struct HistoryManagerOptions {
  // The application data folder; empty when it could not be resolved.
  std::filesystem::path data_dir;
  std::shared_ptr<Clock> clock = Clock::real();
  // Called anew at each use; empty means the defaults.
  std::function<HistorySettings()> read_settings;
  // Tells the front end that the table changed ("history-updated", null
  // payload). A failure is logged and never fails the operation. May be empty.
  std::function<Result<void>()> emit_history_updated;
  // Tells the person about something that needs them: a recording that
  // could not be written, and (without report_unsaved) a dictation kept
  // outside the table, and where. The text names files, never dictated
  // words. May be empty.
  std::function<void(const std::string& message)> report_problem;
  // Tells the person of a dictation whose row could not be written and that
  // is held (pending file, memory); empty: report_problem hears it.
  std::function<void(const std::string& message)> report_unsaved;
  // Tells the person that what report_unsaved said no longer holds: every
  // held dictation is in the table now. May be empty.
  std::function<void()> held_entries_saved;
  // While dictations are held in memory, how often a thread of the manager
  // tries to save them; zero: only at the next save and at exit.
  std::chrono::milliseconds retry_interval{0};
  // Empty means system_local_time.
  LocalTimeFn to_local_time;
};

struct TranscriptionToSave {
  std::vector<float> samples;  // mono, 16,000 per second, nominal -1..1
  std::string transcription_text;
  std::optional<std::string> post_processed_text;
  std::optional<std::string> post_process_prompt;
  std::optional<std::uint8_t> post_process_action_key;
  std::optional<std::string> model_name;
  std::optional<speech::TranscriptionConfidencePayload> confidence_payload;
  // Keeps the audio whatever "Keep the recording" says: a recording nothing
  // could transcribe yet is worth nothing without it.
  bool keep_audio = false;
};

class HistoryManager {
 public:
  // Creates the recordings folder (and any missing parent), then brings
  // "history.db" to the latest schema, converting the version tracking an
  // earlier release left in the file, and adds the dictations kept in the
  // pending file. Refuses a file newer than this build. A file that SQLite
  // cannot read as a database is moved aside (damaged_database.h) and a new
  // one started; one locked by another process is an error and stays.
  static Result<std::shared_ptr<HistoryManager>> create(HistoryManagerOptions options);
  ~HistoryManager();
  HistoryManager(const HistoryManager&) = delete;
  HistoryManager& operator=(const HistoryManager&) = delete;

  const std::filesystem::path& recordings_dir() const { return recordings_dir_; }
  const std::filesystem::path& db_path() const { return db_path_; }
  const std::filesystem::path& pending_path() const { return pending_path_; }
  // The damaged database that create moved aside, if it did.
  const std::optional<SetAsideDatabase>& set_aside_database() const { return set_aside_; }

  // Newest first (timestamp, then id, both descending: of two saves in one
  // second the later comes first), read through the timestamp index; the
  // dictations held in memory (unsaved_entries) come before the table's.
  Result<std::vector<HistoryEntry>> get_history_entries() const;
  Result<std::vector<HistoryEntry>> get_history_entries_paginated(std::uint64_t limit, std::uint64_t offset) const;
  // The dictations held in memory because their row could not be written
  // yet, newest first; each has a negative id (no row has one), the first
  // held -1, the next -2 and so on.
  std::vector<HistoryEntry> unsaved_entries() const;
  // Tries to save the dictations held in memory (the pending file's first),
  // in the order they were held; the number still held. Announces the change
  // when one went in, and held_entries_saved hears when none is left.
  std::size_t save_held_entries() const;
  // Absent when no row has the id.
  Result<std::optional<HistoryEntry>> get_entry_by_id(std::int64_t id) const;
  Result<std::optional<HistoryEntry>> get_latest_entry() const;
  // Absent confidence or model name store NULL. An unknown id succeeds.
  Result<void> update_transcription_text(std::int64_t id, const std::string& text,
                                         const std::optional<speech::TranscriptionConfidencePayload>& confidence,
                                         const std::optional<std::string>& model_name) const;
  // recordings_dir joined with a relative name made only of plain components.
  // Errors: "Recording file name cannot be empty",
  // "Recording file name contains invalid path components".
  Result<std::filesystem::path> get_audio_file_path(const std::string& file_name) const;

  // Inserts one unsaved row.
  Result<void> save_to_database(const std::string& file_name, std::int64_t timestamp, const std::string& title,
                                const std::string& transcription_text,
                                const std::optional<std::string>& post_processed_text,
                                const std::optional<std::string>& post_process_prompt,
                                const std::optional<std::uint8_t>& post_process_action_key,
                                const std::optional<std::string>& model_name,
                                const std::optional<speech::TranscriptionConfidencePayload>& confidence_payload) const;

  // Keeps the recording (when allowed), inserts the row, adds the pending
  // entries, applies the retention period and announces the change.
  // Blocking; the dictation pipeline runs it on a worker thread. When the
  // insert fails the recording stays and the row goes to the pending file;
  // the error then names both files, and report_problem hears it. A
  // recording that cannot be written (a full or read-only disk) leaves the
  // row without it, and report_problem hears why; a recordings folder
  // removed meanwhile is made again.
  Result<void> save_transcription(const TranscriptionToSave& input) const;

  // Inserts the entries of the pending file (one already in the table is
  // not added twice) and removes what went in from the file. The number
  // added; the first insert's error stops it with the rest still kept.
  Result<std::size_t> add_pending_entries() const;

  // Deletes unsaved entries older than the period (an entry exactly at the
  // cut-off second is kept) and their recordings, a bounded batch at a time
  // through the index of unsaved entries, so its cost follows what it
  // deletes, not the size of the history. Emits nothing.
  Result<void> cleanup_by_time(RecordingRetentionPeriod period) const;

  // The path to remove for a stored file name: only a plain relative name
  // whose folders, symbolic links resolved, stay inside recordings_dir;
  // nothing otherwise. Every removal of a recording goes through it.
  std::optional<std::filesystem::path> contained_recording_path(const std::string& file_name) const;

  // Opens a connection on db_path as every operation does.
  Result<sqlite::Connection> open_connection() const;

 private:
  explicit HistoryManager(HistoryManagerOptions options);
  HistorySettings settings() const;
  void announce_change() const;
  Result<std::string> write_recording(std::int64_t timestamp, const std::vector<float>& samples) const;
  Result<void> insert_entry(sqlite::Connection& db, const HistoryEntry& entry) const;
  // Adds the entry to the pending file and holds it in memory (with
  // `samples` when its recording could not be written: `recording_failure`),
  // and tells where; the save's error.
  Error keep_outside_history(const HistoryEntry& entry, const std::string& why,
                             const std::optional<std::string>& recording_failure,
                             const std::vector<float>& samples) const;
  void retry_in_background() const;
  // The pending file's entries; a file that cannot be parsed is moved aside.
  Result<std::vector<HistoryEntry>> read_pending() const;

  HistoryManagerOptions options_;
  std::filesystem::path recordings_dir_;
  std::filesystem::path db_path_;
  std::filesystem::path pending_path_;
  std::optional<SetAsideDatabase> set_aside_;
  mutable std::mutex pending_mutex_;

  struct Held {
    HistoryEntry entry;          // id: the negative id the lists show
    std::vector<float> samples;  // the audio its row should name, not written yet
  };
  // Orders the retries; taken before held_mutex_ and pending_mutex_.
  mutable std::mutex retry_mutex_;
  mutable std::mutex held_mutex_;
  mutable std::vector<Held> held_;        // guarded by held_mutex_, oldest first
  mutable std::int64_t next_held_id_ = -1;  // guarded by held_mutex_
  // The retry thread; guarded by retry_thread_mutex_.
  mutable std::mutex retry_thread_mutex_;
  mutable std::condition_variable retry_wake_;
  mutable std::thread retry_thread_;
  mutable bool retry_running_ = false;
  mutable bool stopping_ = false;
};

// True when every component of `file_name` is a plain name: no root, no
// leading ".", no ".." (repeated separators and inner "." are ignored).
bool is_plain_relative_name(const std::string& file_name);

// The pending file's name in the data folder.
inline constexpr const char* HISTORY_PENDING_FILE = "history_pending.json";

// The ordered schema steps of "history.db".
extern const std::vector<std::string_view> HISTORY_SCHEMA_STEPS;

// Descriptions for the front-end catalogue.
const catalogue::NamedType& history_entry_type();

}  // namespace brindlow::stores
