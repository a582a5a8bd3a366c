/*
 * Keeps the user's replacement dictionary in memory and in a JSON file, and hands compiled entries
 * to the text stages. Each edit changes the entry list under entries_mutex_, publishes a freshly
 * compiled snapshot and then writes the whole list to the file. Text stages take only the current
 * snapshot, under snapshot_mutex_, so a slow save does not hold them up. Where both locks are
 * needed, entries_mutex_ is taken first. Because publishing precedes saving, an edit is already in
 * use when the write reports an error.
 */
#include "processing/replacement_dictionary.h"

#include "common/catalogue/catalogue.h"

#include <utility>

#include "common/clock.h"
#include "common/json/json.h"
#include "common/store_file.h"
#include "common/text/unicode.h"

namespace brindlow::processing {
namespace {

std::string lower(std::string_view text) { return text::to_lower_full(text::to_valid_utf8(text)); }

// Returns a copy, since the trimmed view points into the local `valid`.
std::string trimmed(std::string_view text) {
  const std::string valid = text::to_valid_utf8(text);
  return std::string(text::trim_white_space(valid));
}

std::string not_found_message(std::string_view from) { return "'" + std::string(from) + "' not found in dictionary"; }

}  // namespace

const json::Record<DictionaryEntry>& DictionaryEntry::json_record() {
  static const json::Record<DictionaryEntry> RECORD("DictionaryEntry", {
      json::required("from", &DictionaryEntry::from),
      json::required("to", &DictionaryEntry::to),
  });
  return RECORD;
}

Result<std::vector<DictionaryEntry>> parse_dictionary_entries(std::string_view text) {
  if (!text::is_valid_utf8(text)) return err("stream did not contain valid UTF-8");
  return json::from_text<std::vector<DictionaryEntry>>(text);
}

std::string dictionary_entries_text(const std::vector<DictionaryEntry>& entries) { return json::to_pretty(entries); }

std::shared_ptr<DictionaryManager> DictionaryManager::create(const std::filesystem::path& data_dir) {
  const std::filesystem::path folder = data_dir.empty() ? std::filesystem::path(".") : data_dir;
  std::shared_ptr<DictionaryManager> manager(new DictionaryManager(folder / DICTIONARY_FILE));
  // No readable file means an empty dictionary, not an error.
  if (auto text = read_store_file(manager->path_); text.is_ok() && *text) {
    if (auto parsed = parse_dictionary_entries(**text); parsed.is_ok()) {
      for (DictionaryEntry& stored : *parsed) {
        // Built before stored.from is moved away. An entry whose term yields no pattern is left
        // out.
        auto pattern = dictionary::build_pattern(stored.from);
        if (!pattern) continue;
        manager->entries_.push_back({std::move(stored.from), std::move(stored.to), pattern->pattern()});
      }
    } else {
      // The next change would write over the user's entries: keep them.
      set_aside_unreadable_store(manager->path_, *Clock::real(), "is not a dictionary (" + parsed.error() + ")");
    }
  }
  std::lock_guard lock(manager->entries_mutex_);
  manager->publish_snapshot_locked();
  return manager;
}

std::vector<DictionaryEntry> DictionaryManager::entries() const {
  std::lock_guard lock(entries_mutex_);
  std::vector<DictionaryEntry> out;
  out.reserve(entries_.size());
  for (const Entry& entry : entries_) out.push_back({entry.from, entry.to});
  return out;
}

// Trims, validates and builds the pattern before taking the lock. Length is counted in characters,
// not bytes: "é" is 1. A term already present in another case is refused, so after "API" adding
// "api" is an error.
Result<void> DictionaryManager::add_with_min_chars(std::string_view from, std::string_view to, std::size_t min_chars) {
  const std::string term = trimmed(from);
  const std::string replacement = trimmed(to);
  if (term.empty()) return err("Le champ 'Brindlow entend' ne peut pas être vide");
  if (replacement.empty()) return err("Le champ 'Remplacer par' ne peut pas être vide");
  if (text::scalar_count(term) < min_chars) {
    return err("'" + term + "' est trop court (minimum " + std::to_string(min_chars) + " caractères)");
  }
  auto pattern = dictionary::build_pattern(term);
  if (!pattern) return err("Pattern invalide pour '" + term + "'");

  std::lock_guard lock(entries_mutex_);
  const std::string key = lower(term);
  for (const Entry& entry : entries_) {
    if (lower(entry.from) == key) return err("'" + term + "' est déjà dans le dictionnaire");
  }
  // Only the pattern source is kept; publish_snapshot_locked compiles it.
  entries_.push_back({term, replacement, pattern->pattern()});
  publish_snapshot_locked();
  return save_locked();
}

Result<void> DictionaryManager::remove(std::string_view from) {
  std::lock_guard lock(entries_mutex_);
  const std::string key = lower(from);
  const auto before = entries_.size();
  // Ignores case and removes every match, since a loaded file may hold the same term twice: create
  // does not check for duplicates.
  std::erase_if(entries_, [&](const Entry& entry) { return lower(entry.from) == key; });
  if (entries_.size() == before) return err(not_found_message(from));
  publish_snapshot_locked();
  return save_locked();
}

Result<void> DictionaryManager::update(std::string_view from, std::string_view to) {
  const std::string replacement = trimmed(to);
  std::lock_guard lock(entries_mutex_);
  const std::string key = lower(from);
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return lower(e.from) == key; });
  if (found == entries_.end()) return err(not_found_message(from));
  // The pattern depends on the term alone, so it stays valid.
  found->to = replacement;
  publish_snapshot_locked();
  return save_locked();
}

Result<void> DictionaryManager::clear() {
  std::lock_guard lock(entries_mutex_);
  entries_.clear();
  publish_snapshot_locked();
  return save_locked();
}

// The lock covers only copying the pointer. The caller may use the result for as long as it holds
// it; later edits publish a new vector and leave this one as it is.
std::shared_ptr<const std::vector<dictionary::CompiledDictionaryEntry>> DictionaryManager::compiled_entries() const {
  std::lock_guard lock(snapshot_mutex_);
  return snapshot_;
}

void DictionaryManager::publish_snapshot_locked() {
  // A compiled pattern is owned by one snapshot, and a snapshot in use by a
  // text stage must stay as it is: each new one compiles the stored pattern
  // sources again. That happens only on an edit, never on the text path.
  auto next = std::make_shared<std::vector<dictionary::CompiledDictionaryEntry>>();
  next->reserve(entries_.size());
  for (const Entry& entry : entries_) {
    auto compiled = text::Regex::compile(entry.pattern);
    // The same source compiled when the entry came in; it cannot fail now.
    if (compiled.is_ok()) next->push_back({std::move(compiled).value(), entry.to});
  }
  // Taken after all the compiling, so readers wait only for the pointer swap.
  std::lock_guard lock(snapshot_mutex_);
  snapshot_ = std::move(next);
}

// Call with entries_mutex_ held, so that saves follow the order of the edits. Patterns are not
// written; create builds them again from the terms.
Result<void> DictionaryManager::save_locked() const {
  std::vector<DictionaryEntry> list;
  list.reserve(entries_.size());
  for (const Entry& entry : entries_) list.push_back({entry.from, entry.to});
  auto written = replace_store_file(path_, dictionary_entries_text(list));
  if (written.is_err()) return err("Failed to write dictionary: " + written.error());
  return ok();
}

const catalogue::NamedType& dictionary_entry_type() {
  static const catalogue::NamedType TYPE{
      "DictionaryEntry", "", {"src/processing/replacement_dictionary.h"}, [](catalogue::TypeRegistry& registry) {
        // These names must stay in step with json_record, which reads and writes the same two
        // fields.
        return catalogue::record_definition("DictionaryEntry", {
            {"from", catalogue::string_type()},
            {"to", catalogue::string_type()},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::processing
