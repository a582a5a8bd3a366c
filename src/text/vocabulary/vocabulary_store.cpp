/*
 * Groups learned terms by scope key, ranks them, and moves the whole set between memory and a JSON
 * file. The situation of a dictation becomes a list of scope keys; promotion writes an entry under
 * each key, and retrieval merges what those keys hold, ranks it and returns the canonical words.
 * Promotion keys its entries by the lower-cased word, which lets copies of one term from different
 * scopes meet in the merge. The shared state guards the store with a mutex: a caller takes an
 * Access, changes the store through it and saves before letting it go.
 */
#include "text/vocabulary/vocabulary_store.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/json/codec.h"
#include "common/json/record.h"
#include "common/log.h"
#include "common/unicode.h"
#include "common/store_file.h"

namespace brindlow::text::vocabulary {
namespace {

const logging::Logger LOG("brindlow_app_lib::runtime::vocabulary_store");

// Gives the file its top-level object, so that the scope map sits under a "scopes" key instead of
// being the root.
struct VocabularyFile {
  std::unordered_map<std::string, VocabularyScope> scopes;
};

const json::Record<VocabularyEntry>& entry_record() {
  static const json::Record<VocabularyEntry> RECORD("VocabularyEntry", {
      json::required("canonical_word", &VocabularyEntry::canonical_word),
      json::required("observed_variants", &VocabularyEntry::observed_variants),
      json::defaulted("observed_variant_counts", &VocabularyEntry::observed_variant_counts),
      json::required("promotion_count", &VocabularyEntry::promotion_count),
      json::required("last_used_at_ms", &VocabularyEntry::last_used_at_ms),
  });
  return RECORD;
}

const json::Record<VocabularyFile>& file_record() {
  static const json::Record<VocabularyFile> RECORD("VocabularyStore", {
      json::required("scopes", &VocabularyFile::scopes),
  });
  return RECORD;
}

}  // namespace
}  // namespace brindlow::text::vocabulary

namespace brindlow::json {

// The vocabulary namespace is closed around these two because a specialization must be declared in
// a namespace that encloses its template. They also have to come before the reading and writing
// functions below, whose use of the codecs would otherwise instantiate the general template.
template <>
struct Codec<text::vocabulary::VocabularyEntry> {
  static Result<void> read(Reader& r, text::vocabulary::VocabularyEntry& out) { return text::vocabulary::entry_record().read(r, out); }
  static void write(Sink& s, const text::vocabulary::VocabularyEntry& value) { text::vocabulary::entry_record().write(s, value); }
};

template <>
struct Codec<text::vocabulary::VocabularyFile> {
  static Result<void> read(Reader& r, text::vocabulary::VocabularyFile& out) { return text::vocabulary::file_record().read(r, out); }
  static void write(Sink& s, const text::vocabulary::VocabularyFile& value) { text::vocabulary::file_record().write(s, value); }
};

}  // namespace brindlow::json

namespace brindlow::text::vocabulary {
namespace {

// These words become part of the scope keys stored on disk, so changing one cuts off the terms
// already learned under it. The return after the switch covers a value that matches no enumerator.
std::string_view category_part(context::AppContextCategory category) {
  using C = context::AppContextCategory;
  switch (category) {
    case C::Code: return "code";
    case C::Email: return "email";
    case C::Chat: return "chat";
    case C::Document: return "document";
    case C::Notes: return "notes";
    case C::Browser: return "browser";
    case C::Unknown: return "unknown";
  }
  return "unknown";
}

// " FR-ca " gives "fr", while "de-DE" matches no prefix and stays whole as "de-de". Regional forms
// of the three collapsed languages therefore share one scope.
std::string language_part(std::string_view language) {
  std::string lang = unicode::ascii_lower(unicode::trim_white_space(language));
  if (lang.empty()) return "auto";
  if (lang.size() >= 2) {
    const std::string_view head(lang.data(), 2);
    if (head == "fr" || head == "en" || head == "zh") return std::string(head);
  }
  return lang;
}

// Wrapping from 4294967295 to 0 would send the most confirmed term to the bottom of the ranking.
std::uint32_t saturating_increment(std::uint32_t n) {
  return n == std::numeric_limits<std::uint32_t>::max() ? n : n + 1;
}

// Entries equal in both count and time keep the order they arrived in, which is unspecified when
// they were gathered from a hash map.
void rank(std::vector<VocabularyEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), ranks_before);
}

}  // namespace

// A term confirmed 5 times long ago goes before one confirmed 4 times just now; time only breaks
// ties. Equal entries give false both ways, as the standard sort requires of its comparison.
bool ranks_before(const VocabularyEntry& a, const VocabularyEntry& b) {
  if (a.promotion_count != b.promotion_count) return a.promotion_count > b.promotion_count;
  return a.last_used_at_ms > b.last_used_at_ms;
}

// Model " Base ", language "en-US", category Code and process "Edit.exe" give, among others,
// "language:en", "model_language:base:en" and "model_process_language:base:edit.exe:en". The
// process name is lower-cased but not trimmed.
std::vector<std::string> scope_keys_for_session(const std::optional<context::AppTranscriptionContext>& context,
                                                std::string_view model_id, std::string_view language) {
  const std::string model = unicode::ascii_lower(unicode::trim_white_space(model_id));
  const std::string lang = language_part(language);
  std::vector<std::string> keys;
  keys.push_back("language:" + lang);
  if (!model.empty()) keys.push_back("model_language:" + model + ":" + lang);
  if (context) {
    const std::string category(category_part(context->category));
    keys.push_back("category_language:" + category + ":" + lang);
    if (!model.empty()) keys.push_back("model_category_language:" + model + ":" + category + ":" + lang);
    if (context->process_name && !context->process_name->empty()) {
      const std::string process = unicode::ascii_lower(*context->process_name);
      keys.push_back("process_language:" + process + ":" + lang);
      if (!model.empty()) keys.push_back("model_process_language:" + model + ":" + process + ":" + lang);
    }
  }
  return keys;
}

// These keys carry no language or model, and their prefixes differ from the session keys, so a
// term promoted only under session keys is not found through them.
std::vector<std::string> scope_keys_for_context(const std::optional<context::AppTranscriptionContext>& context) {
  std::vector<std::string> keys{"global"};
  if (context) {
    keys.push_back("category:" + std::string(category_part(context->category)));
    if (context->process_name && !context->process_name->empty()) keys.push_back("process:" + unicode::ascii_lower(*context->process_name));
  }
  return keys;
}

void sort_and_trim_scope(VocabularyScope& scope) {
  if (scope.size() <= MAX_SCOPE_ENTRIES) return;
  std::vector<VocabularyEntry> entries;
  entries.reserve(scope.size());
  // Moving out leaves hollow entries behind in the scope, which is why the whole map is replaced
  // at the end.
  for (auto& [key, entry] : scope) entries.push_back(std::move(entry));
  rank(entries);
  // The early return guarantees more than the limit here, so this only cuts and never pads with
  // blank entries.
  entries.resize(MAX_SCOPE_ENTRIES);
  VocabularyScope kept;
  for (auto& entry : entries) {
    // Builds the same key that promote() looks up, so an entry loaded under a different key is
    // found again after a trim.
    std::string key = unicode::ascii_lower(entry.canonical_word);
    kept.insert_or_assign(std::move(key), std::move(entry));
  }
  scope = std::move(kept);
}

std::uint64_t unix_ms(const Clock& clock) {
  const auto since = clock.system_now().time_since_epoch();
  // A negative count cast to unsigned would become a huge time that wins every tie in
  // ranks_before().
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Works on copies, so ranking and moving words out never touches the store. Unknown scope keys are
// skipped, and a key listed twice changes nothing because an entry does not beat itself.
std::vector<std::string> VocabularyStore::terms_for_keys(const std::vector<std::string>& scope_keys) const {
  std::unordered_map<std::string, VocabularyEntry> merged;
  for (const std::string& scope_key : scope_keys) {
    const auto scope = scopes.find(scope_key);
    if (scope == scopes.end()) continue;
    for (const auto& [key, entry] : scope->second) {
      auto [held, fresh] = merged.try_emplace(key, entry);
      if (fresh) continue;
      // Either condition is enough, and the entry is replaced whole rather than added up: counts
      // of 3 and then 5 give 5, not 8.
      if (entry.promotion_count > held->second.promotion_count ||
          entry.last_used_at_ms > held->second.last_used_at_ms) {
        held->second = entry;
      }
    }
  }
  std::vector<VocabularyEntry> entries;
  entries.reserve(merged.size());
  for (auto& [key, entry] : merged) entries.push_back(std::move(entry));
  rank(entries);
  std::vector<std::string> words;
  for (std::size_t i = 0; i < entries.size() && i < MAX_RETRIEVED_TERMS; ++i) {
    words.push_back(std::move(entries[i].canonical_word));
  }
  return words;
}

std::vector<std::string> VocabularyStore::terms_for_session(const std::optional<context::AppTranscriptionContext>& context,
                                                            std::string_view model_id,
                                                            std::string_view language) const {
  return terms_for_keys(scope_keys_for_session(context, model_id, language));
}

std::vector<std::string> VocabularyStore::terms_for_context(
    const std::optional<context::AppTranscriptionContext>& context) const {
  return terms_for_keys(scope_keys_for_context(context));
}

void VocabularyStore::promote(const std::vector<std::string>& scope_keys, const std::string& canonical,
                              std::uint64_t now_ms) {
  const std::string key = unicode::ascii_lower(canonical);
  for (const std::string& scope_key : scope_keys) {
    // Creates the scope on its first promotion.
    VocabularyScope& scope = scopes[scope_key];
    auto [it, fresh] = scope.try_emplace(key);
    VocabularyEntry& entry = it->second;
    if (fresh) {
      entry.canonical_word = canonical;
      // A new entry already lists its own form, so the check for a known variant below does not
      // add it twice.
      entry.observed_variants = {canonical};
      entry.last_used_at_ms = now_ms;
    }
    entry.promotion_count = saturating_increment(entry.promotion_count);
    entry.last_used_at_ms = now_ms;
    entry.canonical_word = canonical;
    const bool known = std::any_of(entry.observed_variants.begin(), entry.observed_variants.end(),
                                   [&](const std::string& v) { return unicode::ascii_iequal(v, canonical); });
    if (!known) entry.observed_variants.push_back(canonical);
    // Has to stay the last step, because a trim rebuilds the map and leaves `it` and `entry`
    // dangling. In a full scope a new term with count 1 pushes out an older one with count 1, but
    // is dropped itself when the other 64 all have 2 or more.
    sort_and_trim_scope(scope);
  }
}

Result<VocabularyStore> vocabulary_store_from_text(std::string_view text) {
  auto file = json::from_text<VocabularyFile>(text);
  if (file.is_err()) return std::move(file).take_error();
  VocabularyStore store;
  store.scopes = std::move(file->scopes);
  return store;
}

std::string vocabulary_store_to_text(const VocabularyStore& store) {
  VocabularyFile file{store.scopes};
  return json::to_pretty(file);
}

std::filesystem::path vocabulary_store_file(const AppPaths& paths) {
  // The fallback is relative, so it follows the working directory of the process.
  const std::filesystem::path folder = paths.data_dir.empty() ? std::filesystem::path(".") : paths.data_dir;
  return folder / VOCABULARY_STORE_FILE_NAME;
}

VocabularyStoreState::VocabularyStoreState(std::filesystem::path file, VocabularyStore store,
                                           std::shared_ptr<Clock> clock, bool saving_allowed)
    : file_(std::move(file)),
      clock_(clock ? std::move(clock) : Clock::real()),
      saving_allowed_(saving_allowed),
      store_(std::move(store)) {}

std::shared_ptr<VocabularyStoreState> VocabularyStoreState::open(std::filesystem::path file,
                                                                 std::shared_ptr<Clock> clock) {
  if (!clock) clock = Clock::real();
  // Start empty on a file that cannot be read, but keep the learned terms
  // on disk for the user: a save would otherwise replace them.
  StoreFile store_file(file);
  // Assigned only after a complete parse, so a failed one leaves it empty.
  VocabularyStore store;
  store_file.load(*clock, [&](std::string_view text) -> Result<void> {
    auto parsed = vocabulary_store_from_text(text);
    if (parsed.is_err()) return std::move(parsed).take_error();
    store = std::move(parsed).value();
    return ok();
  });
  // Whether saving is allowed is known only after the load, which is where a bad file gets renamed
  // aside.
  return std::make_shared<VocabularyStoreState>(std::move(file), std::move(store), clock, store_file.writable());
}

void VocabularyStoreState::Access::save() {
  VocabularyStoreState& state = *state_;
  if (!state.saving_allowed_) return;
  if (state.file_.has_parent_path()) {
    std::error_code ec;
    // The error is dropped because the write that follows fails too when the folder is missing,
    // and that failure is logged.
    std::filesystem::create_directories(state.file_.parent_path(), ec);
  }
  if (auto written = write_store_file(state.file_, vocabulary_store_to_text(state.store_)); written.is_err()) {
    LOG.warn("Failed to save the adaptive vocabulary: {}", written.error());
  }
}

void VocabularyStoreState::Access::clear() {
  state_->store_.scopes.clear();
  save();
}

void VocabularyStoreState::learn_feedback_correction(const std::optional<context::AppTranscriptionContext>& context,
                                                     const std::string& model_id, const std::string& language,
                                                     const std::string& expected_text, const std::string& actual_text,
                                                     const std::vector<std::string>& seed_terms) {
  // The named Access keeps the lock across learning, the clock reading and the save. The mutex is
  // not recursive, so a thread that holds an Access must not call this method or lock() again.
  Access access = lock();
  access.store().learn_feedback_correction(context, model_id, language, expected_text, actual_text, seed_terms,
                                           access.now_ms());
  access.save();
}

}  // namespace brindlow::text::vocabulary
