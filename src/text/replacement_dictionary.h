#pragma once
// The user's replacement dictionary: what the recogniser writes (`from`,
// matched as a whole term without regard to case) and the user's spelling
// (`to`, inserted literally). Kept in "dictionary.json" in the data folder,
// edited by the dictionary commands, and offered to the dictionary stage of
// post-processing as an immutable snapshot of compiled patterns, so a text
// being processed never waits for an edit and never compiles a pattern.
//
// The file is read and the entries compiled on a thread of the store's own,
// so a large dictionary never holds up the start: every member waits until
// that is done (a dictation that comes first waits too, and says so in the
// log).
//
// Locks, always taken in this order: the entry list, then the snapshot. The
// entry list is held across a change and the file write, so saves never
// interleave and the file always holds a complete list. The snapshot lock is
// held only to swap or copy the shared pointer.
//
// Ownership: one per process, shared and registered as itself and as
// dictionary::CompiledDictionarySource. Thread-safety: every member may be
// called from any thread.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/json/record.h"
#include "common/result.h"
#include "common/store_file.h"
#include "text/dictionary.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::text {

inline constexpr const char* DICTIONARY_FILE = "dictionary.json";
// Every caller adds with this minimum length of `from`, in characters.
inline constexpr std::size_t DICTIONARY_MIN_FROM_CHARS = 2;
// At most this many entries come in by additions and imports: room for a
// professional vocabulary of tens of thousands of terms, while the start
// and every edit stay well under a second. A file that holds more (written
// by hand) is still read whole.
inline constexpr std::size_t MAX_DICTIONARY_ENTRIES = 100000;
// The longest term an addition or an import takes, in characters: a
// phrase, not a pasted paragraph, and always short enough to compile.
inline constexpr std::size_t MAX_DICTIONARY_TERM_CHARS = 200;

// JSON: {"from", "to"}, both required strings; other keys are ignored.
struct DictionaryEntry {
  std::string from;
  std::string to;

  static const json::Record<DictionaryEntry>& json_record();
  bool operator==(const DictionaryEntry&) const = default;
};

// A list in the file's form. Error: the reader's message (also for text
// that is not UTF-8).
Result<std::vector<DictionaryEntry>> parse_dictionary_entries(std::string_view text);
// The file's form: pretty-printed with two spaces, no trailing line break,
// "[]" when empty.
std::string dictionary_entries_text(const std::vector<DictionaryEntry>& entries);

class DictionaryManager final : public dictionary::CompiledDictionarySource {
 public:
  // Starts reading "dictionary.json" in `data_dir` ("." when empty: no home
  // folder) and answers at once. A missing, unreadable or malformed file
  // gives an empty dictionary and is left as it is; an entry whose `from`
  // yields no pattern is dropped. Other entries are kept exactly as stored.
  // Never fails.
  static std::shared_ptr<DictionaryManager> create(const std::filesystem::path& data_dir);

  // A copy of every entry's `from` and `to`, in order.
  std::vector<DictionaryEntry> entries() const;

  // Trims both texts and checks, in this order: `from` empty ("Le champ
  // 'Brindlow entend' ne peut pas être vide"), `to` empty ("Le champ
  // 'Remplacer par' ne peut pas être vide"), `from` under `min_chars`
  // characters ("'x' est trop court (minimum 2 caractères)"), `from` over
  // MAX_DICTIONARY_TERM_CHARS (term_too_long_message), no pattern
  // ("Pattern invalide pour 'x'"), `from` present under Unicode lower-casing
  // ("'x' est déjà dans le dictionnaire"), the dictionary full (the
  // message of full_message). Then appends and saves; a failed
  // save is the error, the entry stays in memory and in the snapshot.
  Result<void> add_with_min_chars(std::string_view from, std::string_view to, std::size_t min_chars);
  // Removes every entry whose `from` equals `from` without regard to case.
  // Error: "'<from>' not found in dictionary" (nothing changed), or the save's.
  Result<void> remove(std::string_view from);
  // Replaces the `to` (trimmed; may become empty) of the first entry whose
  // `from` equals `from` without regard to case. Errors as `remove`.
  Result<void> update(std::string_view from, std::string_view to);
  // Empties the list and saves "[]", also when it was empty already.
  Result<void> clear();

  struct SkippedEntry {
    std::string from;  // as given
    std::string message;  // what add_with_min_chars would have answered
  };
  // Adds every entry of `incoming` as add_with_min_chars would, in order and
  // also checked against each other, after emptying the list when `replace`
  // is set; then publishes one snapshot and saves once. Answers the entries
  // left out. More than MAX_DICTIONARY_ENTRIES in the list afterwards is
  // the error (import_limit_message) and changes nothing; so is a term
  // over MAX_DICTIONARY_TERM_CHARS, which would never match ("Import
  // refusé : l'entrée n° 3 …" and term_too_long_message). A failed save is
  // the error ("Failed to write dictionary: ..."); the change stays in
  // memory and in the snapshot, as for one add.
  Result<std::vector<SkippedEntry>> add_all(const std::vector<DictionaryEntry>& incoming, bool replace,
                                            std::size_t min_chars);

  // Waits for the start's read when it is still running.
  std::shared_ptr<const dictionary::CompiledDictionary> compiled_entries() const override;

  const std::filesystem::path& path() const { return file_.path(); }

  ~DictionaryManager() override;
  DictionaryManager(const DictionaryManager&) = delete;
  DictionaryManager& operator=(const DictionaryManager&) = delete;

  // The refusals of the bound: one addition to a full dictionary, and an
  // import of `count` entries (the list given, or the dictionary it would
  // leave).
  static std::string full_message();
  static std::string import_limit_message(std::size_t count);
  // A term of `chars` characters, over MAX_DICTIONARY_TERM_CHARS; the term
  // itself is not repeated, since it may be a whole paragraph.
  static std::string term_too_long_message(std::size_t chars);

 private:
  struct Entry {
    std::string from;
    std::string key;  // `from` under full lower-casing, for the duplicate and lookup rules
    dictionary::CompiledDictionaryEntry compiled;  // shared with every snapshot
  };

  explicit DictionaryManager(std::filesystem::path path) : file_(std::move(path)) {}
  // An entry that passes every check of add_with_min_chars but the duplicate one.
  static Result<Entry> checked_entry(std::string_view from, std::string_view to, std::size_t min_chars);
  // Both with entries_mutex_ held.
  void publish_snapshot_locked();
  Result<void> save_locked() const;
  // The start's read, on loader_.
  void load();
  // Blocks until load() has finished; true when it had to wait.
  bool wait_until_loaded() const;

  StoreFile file_;
  mutable std::mutex loaded_mutex_;
  mutable std::condition_variable loaded_changed_;
  bool loaded_ = false;
  std::thread loader_;
  mutable std::mutex entries_mutex_;
  std::vector<Entry> entries_;
  mutable std::mutex snapshot_mutex_;
  std::shared_ptr<const dictionary::CompiledDictionary> snapshot_;
};

// Descriptions for the front-end catalogue.
const catalogue::NamedType& dictionary_entry_type();

}  // namespace brindlow::text
