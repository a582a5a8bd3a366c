#pragma once
// The adaptive vocabulary: terms learned from the user (typed custom words
// and voice-feedback corrections), kept once per scope that described the
// situation they were learned in (language, model, application category and
// process). A dictation asks for the best terms of the scopes that apply to
// it; only canonical words come out. The whole store lives in memory and is
// written whole to "adaptive_vocabulary.json" after each change.
//
// File: {"scopes": {scope key: {entry key: entry}}}, an entry's fields in
// the order of `VocabularyEntry`, pretty-printed (two spaces, ": ").
//
// Ownership and threads: the process has one store, inside the registered
// `VocabularyStoreState`; every reader and writer goes through its lock and
// a writer holds it across its change and the save, so a save always writes
// a state that existed in memory. `VocabularyStore` itself is a plain value
// without a lock.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/app_paths.h"
#include "common/clock.h"
#include "common/result.h"
#include "context/app_context.h"
#include "text/vocabulary/feedback_learner.h"

namespace brindlow::text::vocabulary {

inline constexpr std::string_view VOCABULARY_STORE_FILE_NAME = "adaptive_vocabulary.json";
// A scope is cut back to this many entries once it reaches one more.
inline constexpr std::size_t MAX_SCOPE_ENTRIES = 64;
inline constexpr std::size_t MAX_RETRIEVED_TERMS = 24;

struct VocabularyEntry {
  std::string canonical_word;                  // the form offered; the latest confirmed one
  std::vector<std::string> observed_variants;  // unique ignoring ASCII case
  // Lower-cased variant -> times heard.
  std::unordered_map<std::string, std::uint32_t> observed_variant_counts;
  std::uint32_t promotion_count = 0;  // saturates
  std::uint64_t last_used_at_ms = 0;  // Unix time of the last confirmation
};

// Entry key (the canonical word trimmed and ASCII lower-cased) -> entry.
using VocabularyScope = std::unordered_map<std::string, VocabularyEntry>;

// Higher promotion count first, then the later last use. Unsigned compares.
bool ranks_before(const VocabularyEntry& a, const VocabularyEntry& b);

// The scopes of one dictation, at most six, in this order: "language:L",
// "model_language:M:L", "category_language:C:L",
// "model_category_language:M:C:L", "process_language:P:L",
// "model_process_language:M:P:L". A model part appears only when the
// trimmed model id is not empty; category keys only with a context; process
// keys only with a non-empty process name. The language part collapses
// "fr…", "en…", "zh…" to two letters and an empty one to "auto".
std::vector<std::string> scope_keys_for_session(const std::optional<context::AppTranscriptionContext>& context,
                                                std::string_view model_id, std::string_view language);
// "global", then "category:C" with a context and "process:P" with a
// process name.
std::vector<std::string> scope_keys_for_context(const std::optional<context::AppTranscriptionContext>& context);

// Leaves a scope of up to 64 entries alone; a larger one keeps its 64 best,
// re-keyed by their lower-cased canonical words.
void sort_and_trim_scope(VocabularyScope& scope);

// Milliseconds since the Unix epoch; 0 for a clock set before it.
std::uint64_t unix_ms(const Clock& clock);

struct VocabularyStore {
  std::unordered_map<std::string, VocabularyScope> scopes;

  // The canonical words of the best entries over those scopes, at most 24,
  // best first. A term in several scopes counts once, as the copy met later
  // when it has the greater count or the later use.
  std::vector<std::string> terms_for_session(const std::optional<context::AppTranscriptionContext>& context,
                                             std::string_view model_id, std::string_view language) const;
  std::vector<std::string> terms_for_context(const std::optional<context::AppTranscriptionContext>& context) const;
  std::vector<std::string> terms_for_keys(const std::vector<std::string>& scope_keys) const;

  // One confirmation of `canonical` (already trimmed, not empty) in each of
  // the scopes: the entry is made when missing, its count raised by one, its
  // use set to `now_ms`, its canonical form replaced, the form added to its
  // variants when new ignoring ASCII case; each scope is then trimmed.
  void promote(const std::vector<std::string>& scope_keys, const std::string& canonical, std::uint64_t now_ms);

  // Teaches the store from one feedback pair (see vocabulary_feedback.h):
  // terms missing from `actual_text` are promoted in every scope of the
  // dictation, and with few differences each is paired with the misheard
  // form that resembles it most, recorded as an observed variant. Never
  // fails; the caller saves.
  void learn_feedback_correction(const std::optional<context::AppTranscriptionContext>& context, std::string_view model_name,
                                 std::string_view language, std::string_view expected_text,
                                 std::string_view actual_text, const std::vector<std::string>& seed_terms,
                                 std::uint64_t now_ms);
};

// Strict reading of the file text: "scopes" is required, other top-level
// keys are ignored; in an entry "observed_variant_counts" may be absent,
// the other four fields are required, a field given twice and a count out
// of range are errors. The error is the reader's message.
Result<VocabularyStore> vocabulary_store_from_text(std::string_view text);
std::string vocabulary_store_to_text(const VocabularyStore& store);

// "adaptive_vocabulary.json" in the data folder, or in "." when no home
// folder is known.
std::filesystem::path vocabulary_store_file(const AppPaths& paths);

// The shared state holding the process's one store.
//
// Start-up (`open`): a missing file gives an empty store. A file that cannot
// be read or parsed gives an empty store too, but is first renamed aside
// ("<name>.corrupt-<ms>") with a warning, so the next save cannot replace
// the user's terms; when even the rename fails, saving stays off for the
// rest of the process and the file is left alone.
// Also the learner the voice feedback log calls after a correction: the
// store stays locked from the learning step through the save.
class VocabularyStoreState final : public VoiceFeedbackLearner {
 public:
  static std::shared_ptr<VocabularyStoreState> open(std::filesystem::path file, std::shared_ptr<Clock> clock);
  VocabularyStoreState(std::filesystem::path file, VocabularyStore store, std::shared_ptr<Clock> clock,
                       bool saving_allowed = true);

  // Exclusive access for one reader or writer; save() writes what the held
  // store holds now.
  class Access {
   public:
    VocabularyStore& store() { return state_->store_; }
    const VocabularyStore& store() const { return state_->store_; }
    // Writes the whole store atomically (parent folders made first). A
    // failure is logged and otherwise ignored: memory keeps the change.
    void save();
    // Removes every scope, then saves.
    void clear();
    std::uint64_t now_ms() const { return unix_ms(*state_->clock_); }

   private:
    friend class VocabularyStoreState;
    explicit Access(VocabularyStoreState& state) : state_(&state), lock_(state.mutex_) {}
    VocabularyStoreState* state_;
    std::unique_lock<std::mutex> lock_;
  };
  Access lock() { return Access(*this); }

  const std::filesystem::path& file() const { return file_; }

  void learn_feedback_correction(const std::optional<context::AppTranscriptionContext>& context, const std::string& model_id,
                                 const std::string& language, const std::string& expected_text,
                                 const std::string& actual_text, const std::vector<std::string>& seed_terms) override;

 private:
  std::filesystem::path file_;
  std::shared_ptr<Clock> clock_;
  bool saving_allowed_;
  std::mutex mutex_;
  VocabularyStore store_;
};

}  // namespace brindlow::text::vocabulary
