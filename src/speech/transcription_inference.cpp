/*
 * Compares the language of a decoded text with the selected one and turns the outcome into a
 * warning line or a JSON record. has_language_drift is the gate: the warning and the drift record
 * stop there when it says no and otherwise gather counts through drift_facts, while the stage
 * record stores the answer as a field and is written either way. Both record writers need a folder
 * from ready_folder and end in append_record. No state is kept between calls, and a fixed marker
 * takes the place of the text itself.
 */
#include "speech/transcription_inference.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/log.h"
#include "common/unicode.h"
#include "text/language/language_fragments.h"

namespace brindlow::speech::inference {
namespace {

const logging::Logger LOG("brindlow_app_lib::managers::transcription::inference");

constexpr std::string_view REDACTED = "[redacted]";
// Counted in Unicode scalars, not bytes: a text of 39 is not reported as drift, one of 40 is
// compared.
constexpr std::size_t MIN_DRIFT_CHARS = 40;

// The lists overlap, so a text in the wrong language can still score: "on" is in the French and
// English lists, "de" and "que" in the French and Spanish ones. Matching is by bytes, so an entry
// needs the same letter case and accent encoding as the fragments.
constexpr auto FRENCH_FUNCTION_WORDS = std::to_array<std::string_view>({
    "au", "ce", "de", "du", "en", "et", "il", "je", "la", "le", "on", "se", "tu", "un",
    "à", "aux", "ces", "des", "ils", "les", "que", "qui", "une", "elle", "nous", "vous", "elles"});
constexpr auto SPANISH_FUNCTION_WORDS = std::to_array<std::string_view>({
    "a", "y", "de", "el", "en", "la", "le", "lo", "me", "se", "te", "un", "del", "las", "los", "que", "una"});
constexpr auto ENGLISH_FUNCTION_WORDS = std::to_array<std::string_view>({
    "a",   "i",   "am",  "an",  "at",  "be",  "do",  "he",   "in",   "is",   "it",   "of",    "on",
    "or",  "to",  "we",  "and", "are", "did", "for", "had",  "has",  "she",  "the",  "was",   "you",
    "been", "does", "from", "have", "that", "they", "this", "were", "with", "being", "these", "those"});

bool starts_with_two(std::string_view language, std::string_view prefix) {
  return language.size() >= 2 && language.substr(0, 2) == prefix;
}

// A clock set before 1970 gives 0, because a negative count would wrap to a huge number in the
// unsigned result.
std::uint64_t wall_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

struct DriftFacts {
  std::string detected;
  std::size_t token_count = 0;
  std::size_t function_word_count = 0;
};

// Asks the identifier again, since has_language_drift returns only a bool. Function words are
// counted against the selected language, not the detected one: for the fragments the, cat, is, on,
// the, mat, "fr" gives 6 tokens and 1 function word (on), while "en" gives 4.
DriftFacts drift_facts(std::string_view text, std::string_view language, const text::language::LanguageIdentifier& id) {
  DriftFacts facts;
  facts.detected = id.detect_code(text);
  const auto fragments = text::language::tokenize_language_fragments(text);
  facts.token_count = fragments.size();
  facts.function_word_count = static_cast<std::size_t>(std::count_if(
      fragments.begin(), fragments.end(), [&](const std::string& f) { return is_function_word(f, language); }));
  return facts;
}

std::optional<std::filesystem::path> ready_folder(const std::optional<std::filesystem::path>& log_dir) {
  if (!log_dir || log_dir->empty()) return std::nullopt;
  std::error_code ec;
  // A folder that already exists is no error, so each record can pass through here. This form
  // reports failure in ec instead of throwing a filesystem error.
  std::filesystem::create_directories(*log_dir, ec);
  if (ec) return std::nullopt;
  return log_dir;
}

// One write() of record and line feed, so concurrent appenders never
// interleave within a line.
void append_record(const std::filesystem::path& file, const nlohmann::json& record) {
  std::string line = record.dump();
  line.push_back('\n');
  // O_APPEND moves to the end of the file as part of each write, so writers with separate
  // descriptors do not overwrite each other. O_CREAT makes the file on the first record.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

// A missing model gives JSON null, so the key is present in the record either way.
nlohmann::json model_or_null(const std::optional<std::string>& model_id) {
  return model_id ? nlohmann::json(*model_id) : nlohmann::json(nullptr);
}

}  // namespace

bool has_language_drift(std::string_view text, std::string_view selected_language,
                        const text::language::LanguageIdentifier& identifier) {
  if (selected_language == "auto") return false;
  if (unicode::scalar_count(text) < MIN_DRIFT_CHARS) return false;
  const std::string detected = identifier.detect_code(text);
  if (selected_language.size() == 2) return detected != selected_language;
  // Both Chinese script codes are held against the plain "zh", so "zh-Hans" with a detected "zh"
  // is no drift.
  if (selected_language == "zh-Hans" || selected_language == "zh-Hant") return detected != "zh";
  return true;
}

bool has_language_drift(std::string_view text, std::string_view selected_language) {
  return has_language_drift(text, selected_language, *text::language::statistical_language_identifier());
}

bool is_function_word(std::string_view fragment, std::string_view selected_language) {
  auto in = [fragment](const auto& list) {
    return std::any_of(list.begin(), list.end(), [fragment](std::string_view w) {
      return w.size() == fragment.size() && w == fragment;
    });
  };
  if (starts_with_two(selected_language, "fr")) return in(FRENCH_FUNCTION_WORDS);
  if (starts_with_two(selected_language, "es")) return in(SPANISH_FUNCTION_WORDS);
  return in(ENGLISH_FUNCTION_WORDS);
}

void check_parakeet_language_drift(std::string_view text, std::string_view selected_language,
                                   const text::language::LanguageIdentifier& identifier) {
  if (!has_language_drift(text, selected_language, identifier)) return;
  const DriftFacts facts = drift_facts(text, selected_language, identifier);
  LOG.warn("Parakeet language drift detected: selected={}, detected={}, tokens={}, function_words={}, preview=\"{}\"",
           selected_language, facts.detected, facts.token_count, facts.function_word_count, REDACTED);
}

void record_parakeet_language_drift(const std::optional<std::filesystem::path>& log_dir, std::string_view text,
                                    std::string_view selected_language, std::uint64_t audio_samples,
                                    const std::optional<std::string>& model_id,
                                    const text::language::LanguageIdentifier& identifier) {
  if (!has_language_drift(text, selected_language, identifier)) return;
  const DriftFacts facts = drift_facts(text, selected_language, identifier);
  // Taken before the folder is prepared, so slow disk work does not shift the record's time.
  const std::uint64_t ts = wall_ms();
  // Asked for only after the drift check, so a decode without drift creates no folder.
  const auto folder = ready_folder(log_dir);
  if (!folder) return;
  // Single precision on purpose: the record shows the seconds as the
  // recogniser's float arithmetic sees them.
  const float seconds = static_cast<float>(audio_samples) / 16000.0f;
  nlohmann::json record = nlohmann::json::object();  // keys sorted by the map
  record["audio_samples"] = audio_samples;
  // Widening to double keeps the float's exact value: 24000 samples give 1.5, but 1600 give
  // 0.10000000149011612 rather than 0.1.
  record["audio_seconds"] = std::isfinite(seconds) ? nlohmann::json(static_cast<double>(seconds)) : nullptr;
  record["detected_language"] = facts.detected;
  record["event"] = "parakeet_language_drift";
  record["function_word_count"] = facts.function_word_count;
  record["is_short_phrase"] = false;
  record["model_id"] = model_or_null(model_id);
  record["preview"] = std::string(REDACTED);
  record["selected_language"] = std::string(selected_language);
  record["text"] = std::string(REDACTED);
  record["text_redacted"] = true;
  record["token_count"] = facts.token_count;
  record["ts_ms"] = ts;
  append_record(*folder / LANGUAGE_DRIFT_TRACE_FILE, record);
}

void record_parakeet_brain_stage(const std::optional<std::filesystem::path>& log_dir, std::string_view stage,
                                 std::string_view text, std::string_view selected_language,
                                 const std::optional<std::string>& model_id,
                                 const text::language::LanguageIdentifier& identifier) {
  // Comes before the other work, so without a folder the identifier is not run.
  const auto folder = ready_folder(log_dir);
  if (!folder) return;
  nlohmann::json record = nlohmann::json::object();
  record["ts_ms"] = wall_ms();
  record["char_count"] = unicode::scalar_count(text);
  record["event"] = "parakeet_brain_stage";
  // False also covers "auto" and texts too short to judge, not only a matching language.
  record["has_language_drift"] = has_language_drift(text, selected_language, identifier);
  record["model_id"] = model_or_null(model_id);
  record["selected_language"] = std::string(selected_language);
  record["stage"] = std::string(stage);
  record["text"] = std::string(REDACTED);
  record["text_redacted"] = true;
  // Counts pieces between white space, whereas the drift record's token_count comes from the
  // fragment tokenizer, so the two need not agree for one text.
  record["word_count"] = unicode::split_white_space(text).size();
  append_record(*folder / BRAIN_TRACE_FILE, record);
}

}  // namespace brindlow::speech::inference
