/*
 * Finds which words a user replaced in a text and keeps a persistent count for each replacement.
 * Both texts are split into words and aligned on their lower-cased forms, and each block of
 * differing words between two matches becomes at most one pair. Analysis only reads: it attaches
 * the stored count and a dictionary flag to each pair, while counting happens solely through a
 * separate record_correction call. Both routes meet in the folded key built by make_key, which
 * indexes the tracker's one map. That map is loaded at creation, guarded by the tracker's mutex
 * and written out in full after each recording.
 */
#include "text/correction_tracker.h"

#include "common/catalogue/catalogue.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "common/json/json.h"
#include "common/clock.h"
#include "common/log.h"
#include "common/store_file.h"
#include "common/unicode.h"
#include "text/correction_limits.h"

namespace brindlow::text {
namespace {

const logging::Logger LOG("brindlow_app_lib::processing::correction_tracker");

constexpr std::uint32_t COUNT_MAX = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t TOP_CORRECTIONS = 5;

// Makes the text valid UTF-8 before folding it. The result ends up in keys of the counts file, and
// create() rejects a file that is not valid UTF-8.
std::string lower(std::string_view text) { return unicode::to_lower_full(unicode::to_valid_utf8(text)); }

// Decides only where tokenize() stops trimming, so other characters inside a word survive:
// "(e.g.)" becomes "e.g". Hyphens and ASCII apostrophes also stay at the edges, so "'tis" keeps
// its first character.
bool keeps_inside_word(char32_t c) { return unicode::is_alphanumeric(c) || c == U'-' || c == U'\''; }

// Counts letters as Unicode scalars, not bytes, and ignores digits: "b2b" gives 2, which flush()
// treats as too short to learn from. next_scalar moves pos forward, which is why the loop has no
// step of its own.
std::size_t alphabetic_count(std::string_view word) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < word.size();) {
    if (unicode::is_alphabetic(unicode::next_scalar(word, pos))) ++count;
  }
  return count;
}

std::string join_with_spaces(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

}  // namespace

// The record is a function-local static, built on the first call; C++ makes that initialisation
// thread-safe, and the returned reference stays valid until program exit.
const json::Record<CorrectionSuggestion>& CorrectionSuggestion::json_record() {
  static const json::Record<CorrectionSuggestion> RECORD("CorrectionSuggestion", {
      json::required("from", &CorrectionSuggestion::from),
      json::required("to", &CorrectionSuggestion::to),
      json::required("count", &CorrectionSuggestion::count),
      json::required("already_in_dict", &CorrectionSuggestion::already_in_dict),
      json::required("auto_add", &CorrectionSuggestion::auto_add),
  });
  return RECORD;
}

const json::Record<TopCorrection>& TopCorrection::json_record() {
  static const json::Record<TopCorrection> RECORD("TopCorrection", {
      json::required("from", &TopCorrection::from),
      json::required("to", &TopCorrection::to),
      json::required("count", &TopCorrection::count),
  });
  return RECORD;
}

const json::Record<LearningStats>& LearningStats::json_record() {
  static const json::Record<LearningStats> RECORD("LearningStats", {
      json::required("total_corrections_recorded", &LearningStats::total_corrections_recorded),
      json::required("distinct_corrections", &LearningStats::distinct_corrections),
      json::required("dictionary_entries", &LearningStats::dictionary_entries),
      json::required("auto_learned_pairs", &LearningStats::auto_learned_pairs),
      json::required("top_corrections", &LearningStats::top_corrections),
  });
  return RECORD;
}

// Case variants share one counter: "Jon" to "John" and "jon" to "john" both give "jon", U+0000,
// "john". learning_stats() splits the key at the first U+0000, so the separator and the order of
// the halves must change in both places, and existing counts files depend on them too.
std::string make_key(std::string_view from, std::string_view to) {
  std::string key = lower(from);
  key += '\0';
  key += lower(to);
  return key;
}

// Each blank-separated piece is trimmed from both ends, then kept twice: as spelled, for the
// suggestion, and lower-cased, for the alignment. A piece made only of trimmed characters, such as
// "...", yields no token, so punctuation standing alone never shows up as a difference.
std::vector<WordToken> tokenize(std::string_view text) {
  const std::string valid = unicode::to_valid_utf8(text);
  std::vector<WordToken> tokens;
  for (std::string_view piece : unicode::split_white_space(valid)) {
    std::size_t begin = 0;
    while (begin < piece.size()) {
      // The scan moves a copy, because the scalar has to be read before it is known whether it
      // belongs to the word; begin advances only past characters that are dropped. The loop from
      // the end does the same with previous.
      std::size_t next = begin;
      if (keeps_inside_word(unicode::next_scalar(piece, next))) break;
      begin = next;
    }
    std::size_t end = piece.size();
    while (end > begin) {
      std::size_t previous = end;
      if (keeps_inside_word(unicode::previous_scalar(piece, previous))) break;
      end = previous;
    }
    if (end == begin) continue;
    std::string word(piece.substr(begin, end - begin));
    std::string folded = unicode::to_lower_full(word);
    tokens.push_back({std::move(word), std::move(folded)});
  }
  return tokens;
}

// Learns from two shapes only: one removed word with any number of inserted ones, or several
// removed words with exactly one inserted. "kuber netties" replaced by "Kubernetes" gives one pair
// with a two-word from. A pure insertion, a pure deletion or a many-to-many rewrite gives nothing.
// The lists arrive last word first, so they are reversed before joining.
void flush(std::vector<std::string>& removed, std::vector<std::string>& inserted, std::vector<CorrectedPair>& pairs) {
  if (!removed.empty() && !inserted.empty()) {
    std::reverse(removed.begin(), removed.end());
    std::reverse(inserted.begin(), inserted.end());
    std::optional<CorrectedPair> pair;
    // A single removed word of one or two letters is too often a real
    // rewording ("ok" into "okay") to learn as a misrecognition.
    if (removed.size() == 1 && alphabetic_count(removed[0]) > 2) {
      pair = CorrectedPair{removed[0], join_with_spaces(inserted)};
    } else if (removed.size() > 1 && inserted.size() == 1) {
      pair = CorrectedPair{join_with_spaces(removed), inserted[0]};
    }
    if (pair && lower(pair->from) != lower(pair->to)) pairs.push_back(std::move(*pair));
  }
  // Cleared even when no pair came out; otherwise these words would be joined to the next block,
  // which lies on the other side of a matching word.
  removed.clear();
  inserted.clear();
}

std::vector<CorrectedPair> derive_corrected_pairs(std::string_view original, std::string_view corrected) {
  const std::vector<WordToken> a = tokenize(original);
  const std::vector<WordToken> b = tokenize(corrected);
  if (a.empty() || b.empty()) return {};
  // The walk below consumes equal trailing words first and makes nothing of
  // them, so leaving them out of the table changes no result and keeps the
  // table to the part of the texts that differs.
  std::size_t n = a.size();
  std::size_t m = b.size();
  // For "please call jon today" against "please call John today" this drops "today", leaving 3
  // words on each side and a table of 16 cells instead of 25. Equal words at the start stay in the
  // table.
  while (n > 0 && m > 0 && a[n - 1].lower == b[m - 1].lower) {
    --n;
    --m;
  }
  // The factors are widened before multiplying so the product cannot wrap where size_t has 32
  // bits. Two remainders of 1,999 words give exactly 4,000,000 cells and pass; two of 2,000 give
  // 4,004,001 and are refused before anything is allocated.
  const std::uint64_t cells = static_cast<std::uint64_t>(n + 1) * static_cast<std::uint64_t>(m + 1);
  if (cells > MAX_ALIGNMENT_CELLS) {
    LOG.warn("correction_tracker: texts too long to compare ({} and {} differing words); no suggestions", n, m);
    return {};
  }
  // Cells never exceed the shorter word count, so 32 bits hold them.
  const std::size_t width = m + 1;
  std::vector<std::uint32_t> table(static_cast<std::size_t>(cells), 0);
  // at(i, j) is the length of the longest common word sequence of the first i words of a and the
  // first j words of b. Row 0 and column 0 stand for an empty text and keep the zeros they were
  // created with, so the loops start at 1.
  auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table[i * width + j]; };
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      at(i, j) = a[i - 1].lower == b[j - 1].lower ? at(i - 1, j - 1) + 1 : std::max(at(i - 1, j), at(i, j - 1));
    }
  }

  std::vector<CorrectedPair> pairs;
  std::vector<std::string> removed;
  std::vector<std::string> inserted;
  std::size_t i = n;
  std::size_t j = m;
  while (i > 0 || j > 0) {
    // A matching word closes the current block, so words on its two sides never end up in the same
    // pair.
    if (i > 0 && j > 0 && a[i - 1].lower == b[j - 1].lower) {
      flush(removed, inserted, pairs);
      --i;
      --j;
    } else if (i > 0 && j > 0) {
      // Stepping to the larger neighbour stays on a longest common sequence; a tie takes the
      // inserted word first. For "alpha beta" changed to "beta alpha" the tie consumes the
      // inserted "alpha", then "beta" matches, and "alpha" is left as a lone removal. Neither
      // block has both sides, so swapped words give no pair.
      if (at(i, j - 1) < at(i - 1, j)) {
        removed.push_back(a[--i].text);
      } else {
        inserted.push_back(b[--j].text);
      }
    } else if (j == 0) {
      removed.push_back(a[--i].text);
    } else {
      inserted.push_back(b[--j].text);
    }
  }
  // A block that reaches the start of the texts has no matching word before it to close it, so it
  // is flushed here.
  flush(removed, inserted, pairs);
  return pairs;
}

std::shared_ptr<CorrectionTracker> CorrectionTracker::create(const std::filesystem::path& data_dir) {
  const std::filesystem::path folder = data_dir.empty() ? std::filesystem::path(".") : data_dir;
  // The constructor is private, so std::make_shared cannot reach it. The load callback fills
  // counts_ without the lock because no other thread can hold the tracker yet, and it assigns only
  // after a full parse, so a rejected file leaves the map empty.
  std::shared_ptr<CorrectionTracker> tracker(new CorrectionTracker(folder / CORRECTION_COUNTS_FILE));
  // An unreadable file is set aside: the next correction would write over
  // the counts learned so far.
  tracker->file_.load(*Clock::real(), [&](std::string_view text) -> Result<void> {
    if (!unicode::is_valid_utf8(text)) return err("not valid UTF-8");
    auto parsed = json::from_text<std::map<std::string, std::uint32_t>>(text);
    if (parsed.is_err()) return err("no correction counts: " + parsed.error());
    tracker->counts_ = std::move(parsed).value();
    return ok();
  });
  return tracker;
}

// Expects a finished key from make_key(), not a raw word; text that was not folded the same way
// finds nothing and reads as 0.
std::uint32_t CorrectionTracker::count_of(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto found = counts_.find(std::string(key));
  return found == counts_.end() ? 0 : found->second;
}

Result<void> check_correction_pair(std::string_view from, std::string_view to) {
  for (const auto& [name, side] : {std::pair{"from", from}, std::pair{"to", to}}) {
    // Bytes bound the count from above, so short texts are never counted.
    if (side.size() <= MAX_CORRECTION_SIDE_CHARS) continue;
    // Reached only above 200 bytes. 150 two-byte letters take 300 bytes but count as 150
    // characters and pass. When both sides are too long, the error names "from", which is checked
    // first.
    std::size_t chars = 0;
    for (std::size_t pos = 0; pos < side.size(); ++chars) unicode::next_scalar(side, pos);
    if (chars <= MAX_CORRECTION_SIDE_CHARS) continue;
    return err(std::string("Correction \"") + name + "\" is " + std::to_string(chars) +
               " characters; a correction holds at most " + std::to_string(MAX_CORRECTION_SIDE_CHARS) +
               " on each side");
  }
  return ok();
}

std::uint32_t CorrectionTracker::record_correction(std::string_view from, std::string_view to) {
  std::lock_guard lock(mutex_);
  // A new key starts at 0 and becomes 1 below. The reference points into the map, so it is used
  // only while the lock is held. The length of the sides is not checked here; callers run
  // check_correction_pair() first.
  std::uint32_t& count = counts_[make_key(from, to)];
  // Stopping at the maximum matters because a wrap to 0 would take a well-established pair back
  // below AUTO_ADD_THRESHOLD.
  if (count < COUNT_MAX) ++count;
  const std::uint32_t now = count;
  auto written = file_.replace(json::to_compact(counts_));
  if (written.is_err()) LOG.warn("correction_tracker: failed to persist counts: {}", written.error());
  return now;
}

std::map<std::string, std::uint32_t> CorrectionTracker::all_counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

std::vector<CorrectionSuggestion> analyze_correction(const CorrectionTracker& tracker,
                                                     const DictionaryManager& dictionary, std::string_view original,
                                                     std::string_view corrected) {
  const std::vector<CorrectedPair> pairs = derive_corrected_pairs(original, corrected);
  if (pairs.empty()) return {};
  std::vector<std::string> known;
  // Folded like the pairs' own from, so a dictionary entry "Jon" matches a corrected "jon". Only
  // the from side is compared: an entry with a different replacement still sets already_in_dict.
  for (const DictionaryEntry& entry : dictionary.entries()) known.push_back(lower(entry.from));
  std::vector<CorrectionSuggestion> out;
  out.reserve(pairs.size());
  for (const CorrectedPair& pair : pairs) {
    CorrectionSuggestion suggestion;
    suggestion.from = pair.from;
    suggestion.to = pair.to;
    // The count covers earlier recordings only, since nothing is recorded here. With two
    // recordings stored, auto_add stays false; with three it is true. The tracker's lock is taken
    // anew for each pair, so a recording on another thread may fall between two suggestions.
    suggestion.count = tracker.count_of(make_key(pair.from, pair.to));
    const std::string from_key = lower(pair.from);
    suggestion.already_in_dict = std::find(known.begin(), known.end(), from_key) != known.end();
    suggestion.auto_add = suggestion.count >= AUTO_ADD_THRESHOLD;
    out.push_back(std::move(suggestion));
  }
  return out;
}

LearningStats learning_stats(const CorrectionTracker& tracker, const DictionaryManager& dictionary) {
  // Works on a copy, so the sorting below does not hold up recordings. ranked keeps views into
  // this copy's keys, so the copy must outlive it and stay unmodified.
  const std::map<std::string, std::uint32_t> counts = tracker.all_counts();
  LearningStats stats;
  std::vector<std::pair<std::string_view, std::uint32_t>> ranked;
  ranked.reserve(counts.size());
  for (const auto& [key, count] : counts) {
    // Added in 64 bits and then clamped, so a total past the 32-bit maximum stays at that maximum
    // instead of wrapping.
    const std::uint64_t sum = std::uint64_t{stats.total_corrections_recorded} + count;
    stats.total_corrections_recorded = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, COUNT_MAX));
    // Decided by the count alone; the dictionary is not consulted, so a pair counts here whether
    // or not it has an entry.
    if (count >= AUTO_ADD_THRESHOLD) ++stats.auto_learned_pairs;
    ranked.emplace_back(key, count);
  }
  stats.distinct_corrections = counts.size();
  // The map yields keys in ascending byte order and the sort is stable, so pairs with equal counts
  // keep that order and the top five do not vary between calls.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
  for (std::size_t k = 0; k < ranked.size() && k < TOP_CORRECTIONS; ++k) {
    const std::string_view key = ranked[k].first;
    // For "jon", U+0000, "john" the split is 3 and to starts at 4. A key without a separator,
    // which a counts file could contain, goes whole into from and leaves to empty.
    const auto split = key.find('\0');
    TopCorrection top;
    top.from = std::string(key.substr(0, split));
    if (split != std::string_view::npos) top.to = std::string(key.substr(split + 1));
    top.count = ranked[k].second;
    stats.top_corrections.push_back(std::move(top));
  }
  stats.dictionary_entries = dictionary.entries().size();
  return stats;
}

// The field names and types are listed by hand here and again in json_record(), and nothing in
// this code ties the two lists together. A field added, renamed or retyped in the struct has to be
// changed in both; the same goes for the two descriptions below.
const catalogue::NamedType& correction_suggestion_type() {
  static const catalogue::NamedType TYPE{
      "CorrectionSuggestion", " A suggested dictionary entry derived from a user correction.",
      {"src/text/correction_tracker.h"},
      [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("CorrectionSuggestion", {
            {"from", catalogue::string_type(),
             " The original (wrong) word or phrase."},
            {"to", catalogue::string_type(),
             " The corrected word or phrase."},
            {"count", catalogue::primitive(catalogue::PrimitiveKind::U32),
             " How many times this exact correction has been recorded (including this one, if `record` was called)."},
            {"already_in_dict", catalogue::primitive(catalogue::PrimitiveKind::Bool),
             " True if `from` is already in the dictionary."},
            {"auto_add", catalogue::primitive(catalogue::PrimitiveKind::Bool),
             " True if the count has reached the auto-add threshold."},
        });
      }};
  return TYPE;
}

const catalogue::NamedType& top_correction_type() {
  static const catalogue::NamedType TYPE{
      "TopCorrection", " A single entry in the top-corrections list.", {"src/text/correction_tracker.h"},
      [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("TopCorrection", {
            {"from", catalogue::string_type()},
            {"to", catalogue::string_type()},
            {"count", catalogue::primitive(catalogue::PrimitiveKind::U32)},
        });
      }};
  return TYPE;
}

const catalogue::NamedType& learning_stats_type() {
  static const catalogue::NamedType TYPE{
      "LearningStats", " Aggregated stats about what Brindlow has learned from user corrections.",
      {"src/text/correction_tracker.h"},
      [](catalogue::TypeRegistry& registry) {
        // total_corrections_recorded is 32 bits wide like the individual counters, hence U32,
        // while the other three numbers are 64-bit fields described as Usize. The list's element
        // type is described through the registry by reference to top_correction_type(), not
        // spelled out again.
        return catalogue::record_definition("LearningStats", {
            {"total_corrections_recorded", catalogue::primitive(catalogue::PrimitiveKind::U32),
             " Total number of correction events recorded (may include repeated pairs)."},
            {"distinct_corrections", catalogue::primitive(catalogue::PrimitiveKind::Usize),
             " Number of distinct (from, to) pairs seen at least once."},
            {"dictionary_entries", catalogue::primitive(catalogue::PrimitiveKind::Usize),
             " Total entries in the user dictionary (manual + auto-learned)."},
            {"auto_learned_pairs", catalogue::primitive(catalogue::PrimitiveKind::Usize),
             " Pairs that have reached the auto-add threshold (≥ AUTO_ADD_THRESHOLD)."},
            {"top_corrections", catalogue::list_of(catalogue::describe_reference(registry, top_correction_type())),
             " Top 5 most-corrected pairs, sorted by count descending."},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::text
