/*
 * Keeps the user's list of terms and their replacements, stored as JSON, and hands it to text
 * processing as a compiled, immutable snapshot. A background thread reads the file once; callers
 * that need the list block until that read has finished. An edit then runs under the entries mutex
 * in a fixed order: change the list, publish a new snapshot, write the file. The snapshot has a
 * mutex of its own, so taking it does not wait for an edit's file write. Where both mutexes are
 * needed, the entries mutex is taken first.
 */
#include "text/replacement_dictionary.h"

#include "common/catalogue/catalogue.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <utility>

#include "common/clock.h"
#include "common/json/json.h"
#include "common/log.h"
#include "common/unicode.h"

namespace brindlow::text {
namespace {

const logging::Logger LOG("brindlow_app_lib::processing::dictionary");

// Two terms count as the same entry when these keys are equal, so "Foo" and "foo" collide.
// Malformed UTF-8 is repaired before lower-casing.
std::string lower_key(std::string_view text) { return unicode::to_lower_full(unicode::to_valid_utf8(text)); }

// The repaired text is held in a local because the trimmed result is cut from it; the copy into a
// new string must happen before that local goes away.
std::string trimmed(std::string_view text) {
  const std::string valid = unicode::to_valid_utf8(text);
  return std::string(unicode::trim_white_space(valid));
}

std::string not_found_message(std::string_view from) { return "'" + std::string(from) + "' not found in dictionary"; }

std::string duplicate_message(std::string_view term) {
  return "'" + std::string(term) + "' est déjà dans le dictionnaire";
}

}  // namespace

const json::Record<DictionaryEntry>& DictionaryEntry::json_record() {
  static const json::Record<DictionaryEntry> RECORD("DictionaryEntry", {
      json::required("from", &DictionaryEntry::from),
      json::required("to", &DictionaryEntry::to),
  });
  return RECORD;
}

// Malformed UTF-8 is refused here rather than repaired as in the key and trim helpers, so a
// damaged file is reported as an error instead of being loaded with altered terms.
Result<std::vector<DictionaryEntry>> parse_dictionary_entries(std::string_view text) {
  if (!unicode::is_valid_utf8(text)) return err("stream did not contain valid UTF-8");
  return json::from_text<std::vector<DictionaryEntry>>(text);
}

std::string dictionary_entries_text(const std::vector<DictionaryEntry>& entries) { return json::to_pretty(entries); }

// An empty data directory means the current one. The thread gets a raw pointer, not a shared one:
// a shared copy would keep the manager alive, and if it were the last, the destructor would run on
// the loader thread and try to join itself.
std::shared_ptr<DictionaryManager> DictionaryManager::create(const std::filesystem::path& data_dir) {
  const std::filesystem::path folder = data_dir.empty() ? std::filesystem::path(".") : data_dir;
  std::shared_ptr<DictionaryManager> manager(new DictionaryManager(folder / DICTIONARY_FILE));
  manager->loader_ = std::thread([raw = manager.get()] { raw->load(); });
  return manager;
}

// The loader uses this object through a raw pointer, so it must finish before the members are
// destroyed. Destroying a thread that is still joinable would also end the process.
DictionaryManager::~DictionaryManager() {
  if (loader_.joinable()) loader_.join();
}

void DictionaryManager::load() {
  const auto started = std::chrono::steady_clock::now();
  std::size_t count = 0;
  {
    std::lock_guard lock(entries_mutex_);
    // An unreadable file is set aside: the next change would write over the
    // user's entries.
    file_.load(*Clock::real(), [&](std::string_view text) -> Result<void> {
      auto parsed = parse_dictionary_entries(text);
      if (parsed.is_err()) return err("not a dictionary: " + parsed.error());
      entries_.reserve(parsed->size());
      for (DictionaryEntry& stored : *parsed) {
        // Stored terms go straight to compilation, without the trimming, length and duplicate
        // checks that additions get.
        auto compiled = dictionary::compile_dictionary_entry(stored.from, std::move(stored.to));
        if (!compiled) continue;
        // The key is taken before the term is moved into the entry on the next line.
        std::string key = lower_key(stored.from);
        entries_.push_back({std::move(stored.from), std::move(key), std::move(*compiled)});
      }
      return ok();
    });
    // Published even when the file yielded no entries, and before the loaded flag is set, so a
    // reader released by the flag finds the snapshot of this load.
    publish_snapshot_locked();
    count = entries_.size();
  }
  {
    std::lock_guard lock(loaded_mutex_);
    loaded_ = true;
  }
  loaded_changed_.notify_all();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  if (count > 0) LOG.info("dictionary: {} entries ready in {} ms", count, ms.count());
  if (count > MAX_DICTIONARY_ENTRIES) {
    LOG.warn("dictionary: {} entries, more than the {} that additions and imports allow", count,
             MAX_DICTIONARY_ENTRIES);
  }
}

// Returns true only if the caller really had to wait, which lets the snapshot getter log just
// those delays. The predicate guards against spurious wake-ups.
bool DictionaryManager::wait_until_loaded() const {
  std::unique_lock lock(loaded_mutex_);
  if (loaded_) return false;
  loaded_changed_.wait(lock, [&] { return loaded_; });
  return true;
}

std::string DictionaryManager::full_message() {
  return "Le dictionnaire est plein (" + std::to_string(MAX_DICTIONARY_ENTRIES) + " entrées au maximum)";
}

std::string DictionaryManager::import_limit_message(std::size_t count) {
  return "Import refusé : " + std::to_string(count) + " entrées, le dictionnaire en accepte " +
         std::to_string(MAX_DICTIONARY_ENTRIES) + " au maximum";
}

std::string DictionaryManager::term_too_long_message(std::size_t chars) {
  return "Le terme compte " + std::to_string(chars) + " caractères : le dictionnaire en accepte " +
         std::to_string(MAX_DICTIONARY_TERM_CHARS) + " au maximum";
}

std::vector<DictionaryEntry> DictionaryManager::entries() const {
  wait_until_loaded();
  std::lock_guard lock(entries_mutex_);
  std::vector<DictionaryEntry> out;
  out.reserve(entries_.size());
  for (const Entry& entry : entries_) out.push_back({entry.from, entry.compiled.to});
  return out;
}

// Works on its arguments alone, so it can run before any lock is taken. Lengths are counted in
// Unicode scalars after trimming: with a minimum of 3, " ab " becomes "ab", counts 2 and is
// refused.
Result<DictionaryManager::Entry> DictionaryManager::checked_entry(std::string_view from, std::string_view to,
                                                                  std::size_t min_chars) {
  std::string term = trimmed(from);
  std::string replacement = trimmed(to);
  if (term.empty()) return err("Le champ 'Brindlow entend' ne peut pas être vide");
  if (replacement.empty()) return err("Le champ 'Remplacer par' ne peut pas être vide");
  if (unicode::scalar_count(term) < min_chars) {
    return err("'" + term + "' est trop court (minimum " + std::to_string(min_chars) + " caractères)");
  }
  if (const std::size_t chars = unicode::scalar_count(term); chars > MAX_DICTIONARY_TERM_CHARS) {
    return err(term_too_long_message(chars));
  }
  auto compiled = dictionary::compile_dictionary_entry(term, std::move(replacement));
  if (!compiled) return err("Pattern invalide pour '" + term + "'");
  std::string key = lower_key(term);
  return Entry{std::move(term), std::move(key), std::move(*compiled)};
}

Result<void> DictionaryManager::add_with_min_chars(std::string_view from, std::string_view to, std::size_t min_chars) {
  auto entry = checked_entry(from, to, min_chars);
  if (entry.is_err()) return std::move(entry).take_error();
  // Waiting comes before locking: an edit that took the mutex ahead of the loader would change and
  // save a list that does not yet hold the file's entries.
  wait_until_loaded();
  std::lock_guard lock(entries_mutex_);
  // Duplicates are looked for before the size limit, so re-adding a known term to a full
  // dictionary reports the duplicate.
  for (const Entry& existing : entries_) {
    if (existing.key == entry->key) return err(duplicate_message(entry->from));
  }
  if (entries_.size() >= MAX_DICTIONARY_ENTRIES) return err(full_message());
  entries_.push_back(std::move(entry).value());
  publish_snapshot_locked();
  return save_locked();
}

Result<std::vector<DictionaryManager::SkippedEntry>> DictionaryManager::add_all(
    const std::vector<DictionaryEntry>& incoming, bool replace, std::size_t min_chars) {
  // A list that could not fit even alone is refused before any work on it.
  if (incoming.size() > MAX_DICTIONARY_ENTRIES) return err(import_limit_message(incoming.size()));
  // So is one whose term could never match: skipped, it would read as
  // imported.
  for (std::size_t i = 0; i < incoming.size(); ++i) {
    const std::size_t chars = unicode::scalar_count(trimmed(incoming[i].from));
    if (chars > MAX_DICTIONARY_TERM_CHARS) {
      return err("Import refusé : l'entrée n° " + std::to_string(i + 1) + " — " + term_too_long_message(chars));
    }
  }
  // Checked and compiled before the list is locked: that is where an import
  // spends its time, and edits and snapshots meanwhile need not wait.
  std::vector<Result<Entry>> checked;
  checked.reserve(incoming.size());
  for (const DictionaryEntry& given : incoming) checked.push_back(checked_entry(given.from, given.to, min_chars));

  wait_until_loaded();
  std::lock_guard lock(entries_mutex_);
  // Holds existing keys when merging and grows with each accepted entry, so repeats inside the
  // import are caught too: of "Foo" then "foo", the first is accepted and the second skipped.
  std::unordered_set<std::string> keys;
  keys.reserve((replace ? 0 : entries_.size()) + incoming.size());
  if (!replace) {
    for (const Entry& existing : entries_) keys.insert(existing.key);
  }
  std::vector<SkippedEntry> skipped;
  std::vector<std::size_t> accepted;
  for (std::size_t i = 0; i < incoming.size(); ++i) {
    Result<Entry>& entry = checked[i];
    if (entry.is_err()) {
      skipped.push_back({incoming[i].from, entry.error()});
    } else if (!keys.insert(entry->key).second) {
      skipped.push_back({incoming[i].from, duplicate_message(entry->from)});
    } else {
      accepted.push_back(i);
    }
  }
  // Only accepted entries count: merging 5 entries, 2 of them duplicates, into a list of 10 gives
  // 13. The limit is tested before the list is touched, so a refused import leaves it as it was.
  const std::size_t total = (replace ? 0 : entries_.size()) + accepted.size();
  if (total > MAX_DICTIONARY_ENTRIES) return err(import_limit_message(total));
  if (replace) entries_.clear();
  entries_.reserve(total);
  // Indices are used because the checked results also contain failures, whose value must not be
  // taken.
  for (const std::size_t i : accepted) entries_.push_back(std::move(checked[i]).value());
  publish_snapshot_locked();
  BRINDLOW_TRY(save_locked());
  return skipped;
}

Result<void> DictionaryManager::remove(std::string_view from) {
  wait_until_loaded();
  std::lock_guard lock(entries_mutex_);
  const std::string key = lower_key(from);
  const auto before = entries_.size();
  // Erases every entry with this key, since a loaded file may hold several.
  std::erase_if(entries_, [&](const Entry& entry) { return entry.key == key; });
  if (entries_.size() == before) return err(not_found_message(from));
  publish_snapshot_locked();
  return save_locked();
}

Result<void> DictionaryManager::update(std::string_view from, std::string_view to) {
  const std::string replacement = trimmed(to);
  wait_until_loaded();
  std::lock_guard lock(entries_mutex_);
  const std::string key = lower_key(from);
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  if (found == entries_.end()) return err(not_found_message(from));
  // Only the replacement changes; the term, its key, the compiled pattern and the position in the
  // list stay.
  found->compiled.to = replacement;
  publish_snapshot_locked();
  return save_locked();
}

Result<void> DictionaryManager::clear() {
  wait_until_loaded();
  std::lock_guard lock(entries_mutex_);
  entries_.clear();
  publish_snapshot_locked();
  return save_locked();
}

// Takes only the snapshot mutex after the load. The returned pointer keeps its list alive even if
// an edit publishes a newer one meanwhile.
std::shared_ptr<const dictionary::CompiledDictionary> DictionaryManager::compiled_entries() const {
  const auto started = std::chrono::steady_clock::now();
  if (wait_until_loaded()) {
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    LOG.info("dictionary: the text waited {} ms for the dictionary to be read", waited.count());
  }
  std::lock_guard lock(snapshot_mutex_);
  return snapshot_;
}

// The caller must hold the entries mutex. The new list is built before the snapshot mutex is
// taken, so readers are not held up by the copying.
void DictionaryManager::publish_snapshot_locked() {
  // The compiled patterns are immutable and shared; a snapshot in use by a
  // text stage keeps its own list, so a later edit never changes it.
  std::vector<dictionary::CompiledDictionaryEntry> compiled;
  compiled.reserve(entries_.size());
  for (const Entry& entry : entries_) compiled.push_back(entry.compiled);
  auto next = std::make_shared<const dictionary::CompiledDictionary>(std::move(compiled));
  std::lock_guard lock(snapshot_mutex_);
  snapshot_ = std::move(next);
}

// The caller must hold the entries mutex, so the file gets one consistent list. By this point the
// edit is already in memory and published; an error concerns the file alone.
Result<void> DictionaryManager::save_locked() const {
  std::vector<DictionaryEntry> list;
  list.reserve(entries_.size());
  for (const Entry& entry : entries_) list.push_back({entry.from, entry.compiled.to});
  auto written = file_.replace(dictionary_entries_text(list));
  if (written.is_err()) return err("Failed to write dictionary: " + written.error());
  return ok();
}

const catalogue::NamedType& dictionary_entry_type() {
  static const catalogue::NamedType TYPE{
      "DictionaryEntry", "", {"src/text/replacement_dictionary.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("DictionaryEntry", {
            {"from", catalogue::string_type()},
            {"to", catalogue::string_type()},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::text
