#pragma once
// Learning from the user's corrections: a word-level comparison of a text
// before and after the user edited it, which proposes each substituted word
// or phrase as a dictionary entry, and the CorrectionTracker, which counts
// how often each pair was recorded ("correction_counts.json" in the data
// folder, a compact JSON object from pair key to count).
//
// Lock: the tracker has one, over its map; it is held for one look-up, for a
// copy, and for the whole increment-serialise-write of a recording, so the
// file always holds a complete map. It is never held while the dictionary's
// locks are.
//
// Ownership: one tracker per process, shared and registered by type.
// Thread-safety: every member may be called from any thread.
// Log target: "brindlow_app_lib::processing::correction_tracker".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/record.h"
#include "common/store_file.h"
#include "text/replacement_dictionary.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::text {

inline constexpr const char* CORRECTION_COUNTS_FILE = "correction_counts.json";
// From this count on a pair is marked for automatic learning.
inline constexpr std::uint32_t AUTO_ADD_THRESHOLD = 3;
// The alignment table's size limit, in cells (4 bytes each): two texts of
// about 2,000 words each. Longer pairs give no suggestions, with a warning.
inline constexpr std::uint64_t MAX_ALIGNMENT_CELLS = 4'000'000;

struct CorrectionSuggestion {
  std::string from;  // as spelled in the text before the correction
  std::string to;    // as spelled in the corrected text
  std::uint32_t count = 0;
  bool already_in_dict = false;
  bool auto_add = false;

  static const json::Record<CorrectionSuggestion>& json_record();
  bool operator==(const CorrectionSuggestion&) const = default;
};

struct TopCorrection {
  std::string from;  // lower-case halves of the pair key
  std::string to;
  std::uint32_t count = 0;

  static const json::Record<TopCorrection>& json_record();
  bool operator==(const TopCorrection&) const = default;
};

struct LearningStats {
  std::uint32_t total_corrections_recorded = 0;  // saturates
  std::uint64_t distinct_corrections = 0;
  std::uint64_t dictionary_entries = 0;
  std::uint64_t auto_learned_pairs = 0;
  std::vector<TopCorrection> top_corrections;  // at most 5, highest first

  static const json::Record<LearningStats>& json_record();
};

// One word of a text: the piece between blanks without its leading and
// trailing characters that are neither letters, digits, "-" nor "'".
struct WordToken {
  std::string text;
  std::string lower;
};

struct CorrectedPair {
  std::string from;
  std::string to;
  bool operator==(const CorrectedPair&) const = default;
};

// lower(from) + U+0000 + lower(to), full Unicode lower-casing.
std::string make_key(std::string_view from, std::string_view to);
std::vector<WordToken> tokenize(std::string_view text);
// Turns one block of differing words (collected from the end of the texts
// backwards) into at most one pair; empties both lists.
void flush(std::vector<std::string>& removed, std::vector<std::string>& inserted, std::vector<CorrectedPair>& pairs);
// The substituted pairs, last substitution of the text first. Empty when
// either text has no word, or when the two are too long to align.
std::vector<CorrectedPair> derive_corrected_pairs(std::string_view original, std::string_view corrected);

class CorrectionTracker {
 public:
  // Reads "correction_counts.json" in `data_dir` ("." when empty). A missing
  // or malformed file gives an empty tracker and is left as it is.
  static std::shared_ptr<CorrectionTracker> create(const std::filesystem::path& data_dir);

  // 0 for a pair never recorded.
  std::uint32_t count_of(std::string_view key) const;
  // Adds one (saturating) to the pair's counter, writes the whole map and
  // answers the new count. A failed write is logged as a warning
  // ("correction_tracker: failed to persist counts: ..."); the count stays.
  std::uint32_t record_correction(std::string_view from, std::string_view to);
  std::map<std::string, std::uint32_t> all_counts() const;

  const std::filesystem::path& path() const { return file_.path(); }

 private:
  explicit CorrectionTracker(std::filesystem::path path) : file_(std::move(path)) {}

  StoreFile file_;
  mutable std::mutex mutex_;
  std::map<std::string, std::uint32_t> counts_;
};

// The suggestions for one correction: each derived pair with its count and
// whether the dictionary already has its `from`. Records nothing.
std::vector<CorrectionSuggestion> analyze_correction(const CorrectionTracker& tracker,
                                                     const DictionaryManager& dictionary, std::string_view original,
                                                     std::string_view corrected);

LearningStats learning_stats(const CorrectionTracker& tracker, const DictionaryManager& dictionary);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& correction_suggestion_type();
const catalogue::NamedType& top_correction_type();
const catalogue::NamedType& learning_stats_type();

}  // namespace brindlow::text
