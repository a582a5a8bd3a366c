/*
 * Stores reports on how a spoken text was transcribed and answers questions about them. A
 * submission is cleaned and checked, joined with a snapshot of the runtime diagnostics, appended
 * as one JSON line to a file in the app data folder, and then, if the settings allow, passed to a
 * learner as a correction. Listing reads that file back, newest first, and the summary counts over
 * the same listing, so both skip the same damaged lines. The file is the only state kept between
 * calls. The JSON records fix the stored and exchanged field names, and the catalogue descriptions
 * at the end repeat those shapes and have to change with them.
 */
#include "stores/voice_feedback.h"

#include "common/catalogue/catalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "common/json/codec.h"
#include "common/log.h"
#include "common/os_error.h"
#include "common/private_folders.h"
#include "common/unicode.h"
#include "common/write_all.h"
#include "settings/app_settings.h"

namespace brindlow::stores {

namespace {

const logging::Logger LOG("brindlow_app_lib::runtime::voice_feedback");

// One JSON object per line, so a report is added without rewriting the earlier ones, and a damaged
// line costs only itself.
constexpr const char* ENTRIES_FILE = "entries.jsonl";
// The texts are cut to their bounds; a language name and the tags are
// refused beyond theirs: a language is a short code or name, and a report
// carries the few tags the page offers.
constexpr std::size_t MAX_FEEDBACK_LANGUAGE_CHARS = 64;
constexpr std::size_t MAX_FEEDBACK_TAGS = 32;
// Lengths of the ranked lists in the summary. Keys ranked below them are dropped, with no entry
// for the remainder.
constexpr std::size_t TOP_LANGUAGES = 5;
constexpr std::size_t TOP_TAGS = 8;
constexpr std::size_t TOP_INPUT_LEVELS = 5;
constexpr std::size_t TOP_ISSUES = 6;


// The first `max_chars` Unicode scalars of `text`.
std::string first_chars(std::string_view text, std::size_t max_chars) {
  // pos is a byte offset that moves one whole scalar per step, so the cut never falls inside a
  // multi-byte sequence: two characters of "aéb" end at byte 3 and give "aé". A shorter text comes
  // back whole.
  std::size_t pos = 0;
  for (std::size_t n = 0; n < max_chars && pos < text.size(); ++n) unicode::next_scalar(text, pos);
  return std::string(text.substr(0, pos));
}

// Trims before cutting, so leading white space does not use up the bound. A text of white space
// only becomes absent, the same as one never given.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& value, std::size_t max_chars) {
  if (!value) return std::nullopt;
  std::string out = first_chars(unicode::trim_white_space(*value), max_chars);
  if (out.empty()) return std::nullopt;
  return out;
}

// ASCII tests by range, independent of the locale. Any byte of a multi-byte character fails them,
// so a tag with an accented letter is dropped as a whole.
bool is_tag_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '/';
}

// Unfit tags are left out silently instead of failing the report. Duplicates are compared after
// trimming and lower-casing, and the first place is kept: " Noise", "echo", "noise" gives "noise",
// "echo", given that these lengths are within the bounds.
std::vector<std::string> normalized_tags(const std::vector<std::string>& tags) {
  std::vector<std::string> kept;
  for (const std::string& raw : tags) {
    std::string tag = unicode::ascii_lower(unicode::trim_white_space(raw));
    if (tag.empty()) continue;
    // Every accepted character is ASCII, so bytes count as characters here.
    if (tag.size() < MIN_FEEDBACK_TAG_CHARS || tag.size() > MAX_FEEDBACK_TAG_CHARS) continue;
    if (!std::all_of(tag.begin(), tag.end(), is_tag_char)) continue;
    if (std::find(kept.begin(), kept.end(), tag) != kept.end()) continue;
    kept.push_back(std::move(tag));
  }
  return kept;
}

// A line feed is owed when the file ends inside a line: a write that failed
// half-way must not glue its fragment to the next entry.
Result<bool> ends_inside_line(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return err(os_error_text(errno));
  // An empty file owes nothing, and returning here also keeps the offset below from becoming -1.
  if (st.st_size == 0) return false;
  char last = '\n';
  ssize_t n = ::pread(fd, &last, 1, st.st_size - 1);
  if (n < 0) return err(os_error_text(errno));
  return n == 1 && last != '\n';
}

// Adds one line, creating the file readable and writable by its owner only. It is opened for
// reading too because the check for a torn end reads the last byte, while O_APPEND places the
// write at the end of the file whatever was read before.
Result<void> append_line(const std::filesystem::path& file, const std::string& line) {
  const int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return err("Failed to open voice feedback file: " + os_error_text(errno));
  std::string out;
  // If the file ends in a fragment such as {"id":"vo, the buffer becomes a line feed, the entry
  // and a line feed. The fragment is then a line of its own, which listing skips. A failed check
  // does not stop the append; the line is then written without the extra line feed.
  auto torn = ends_inside_line(fd);
  if (torn.is_ok() && *torn) out.push_back('\n');
  out += line;
  out.push_back('\n');
  auto written = try_write_all(fd, out);
  // Closed before either result is looked at, so the descriptor is released on both paths. A write
  // error is reported ahead of a close error.
  const int closed = ::close(fd);
  if (written.is_err()) return err("Failed to write voice feedback: " + written.error());
  if (closed != 0) return err("Failed to write voice feedback: " + os_error_text(errno));
  return ok();
}

std::string issue_key(observability::ParakeetFailureMode mode) { return unicode::ascii_lower(json::display_name(mode)); }

}  // namespace

const json::Record<VoiceFeedbackInput>& VoiceFeedbackInput::json_record() {
  using I = VoiceFeedbackInput;
  // Built on the first call and shared afterwards. Only the two texts must be present; the other
  // keys may be left out, and the check that at least one text has content is made on submission.
  static const json::Record<I> RECORD("VoiceFeedbackInput", {
      json::required("expected_text", &I::expected_text),
      json::required("actual_text", &I::actual_text),
      json::optional("notes", &I::notes),
      json::optional("selected_language", &I::selected_language),
      json::defaulted("tags", &I::tags),
      json::defaulted("keep_audio_reference", &I::keep_audio_reference, false),
  });
  return RECORD;
}

const json::Record<VoiceFeedbackEntry>& VoiceFeedbackEntry::json_record() {
  using E = VoiceFeedbackEntry;
  // These names are also the format on disk. Renaming a required key, or adding a new one, makes
  // the lines already stored fail to decode, and listing would then leave them out without an
  // error.
  static const json::Record<E> RECORD("VoiceFeedbackEntry", {
      json::required("id", &E::id),
      json::required("created_at_ms", &E::created_at_ms),
      json::required("expected_text", &E::expected_text),
      json::required("actual_text", &E::actual_text),
      json::optional("notes", &E::notes),
      json::optional("selected_language", &E::selected_language),
      json::required("tags", &E::tags),
      json::required("keep_audio_reference", &E::keep_audio_reference),
      json::required("runtime", &E::runtime),
  });
  return RECORD;
}

const json::Record<VoiceFeedbackSummary>& VoiceFeedbackSummary::json_record() {
  using S = VoiceFeedbackSummary;
  // The four ranked lists hold FeedbackCount values, which the codec at the end of the file writes
  // as two-element arrays, not as objects.
  static const json::Record<S> RECORD("VoiceFeedbackSummary", {
      json::required("total_entries", &S::total_entries),
      json::required("top_languages", &S::top_languages),
      json::required("top_tags", &S::top_tags),
      json::required("top_input_levels", &S::top_input_levels),
      json::required("top_issues", &S::top_issues),
  });
  return RECORD;
}

Result<std::filesystem::path> feedback_dir(const AppPaths& paths) {
  // Without this check the join would give the relative path "voice-feedback", and reports would
  // land in whatever folder the process runs in. The folder is only named here, not created.
  if (paths.data_dir.empty()) return err("Failed to resolve app data dir: no home folder is known");
  return paths.data_dir / "voice-feedback";
}

// All checks on the input come before the folder is created, so a refused report leaves nothing on
// disk. The returned entry is the one stored, with its texts trimmed and cut, not the input as
// given.
Result<VoiceFeedbackEntry> submit_voice_feedback(const FeedbackSubmission& how, const VoiceFeedbackInput& input) {
  VoiceFeedbackEntry entry;
  entry.expected_text = first_chars(unicode::trim_white_space(input.expected_text), MAX_FEEDBACK_TEXT_CHARS);
  entry.actual_text = first_chars(unicode::trim_white_space(input.actual_text), MAX_FEEDBACK_TEXT_CHARS);
  // One text is enough: an empty expected or actual text is accepted as long as the other has
  // content after trimming.
  if (entry.expected_text.empty() && entry.actual_text.empty()) {
    return err("Voice feedback requires expected_text or actual_text");
  }
  entry.notes = trimmed_or_none(input.notes, MAX_FEEDBACK_NOTES_CHARS);
  // One more than the bound is enough to know it is passed.
  entry.selected_language = trimmed_or_none(input.selected_language, MAX_FEEDBACK_LANGUAGE_CHARS + 1);
  // Compares byte lengths to detect a 65th character. A name of 70 characters was cut to 65 above,
  // its first 64 are shorter, and it is refused; one of exactly 64 is equal in length and passes.
  if (entry.selected_language && first_chars(*entry.selected_language, MAX_FEEDBACK_LANGUAGE_CHARS).size() !=
                                     entry.selected_language->size()) {
    return err("Voice feedback language may be at most " + std::to_string(MAX_FEEDBACK_LANGUAGE_CHARS) +
               " characters");
  }
  // Counts the tags as sent, before duplicates and unfit ones are dropped, so 33 copies of one tag
  // are refused.
  if (input.tags.size() > MAX_FEEDBACK_TAGS) {
    return err("Voice feedback may carry at most " + std::to_string(MAX_FEEDBACK_TAGS) + " tags, got " +
               std::to_string(input.tags.size()));
  }
  entry.tags = normalized_tags(input.tags);
  entry.keep_audio_reference = input.keep_audio_reference;
  entry.created_at_ms = observability::unix_millis(how.clock.system_now());
  entry.id = "voice-feedback-" + std::to_string(entry.created_at_ms);
  // Taken before the append so that the snapshot is stored with the report; the learning step
  // below uses the same one. Without a collector the runtime part keeps its default values.
  if (how.collect_diagnostics) entry.runtime = how.collect_diagnostics();

  auto dir = feedback_dir(how.paths);
  if (dir.is_err()) return err(dir.error());
  if (auto made = create_private_folder(*dir); made.is_err()) {
    return err("Failed to create voice feedback directory: " + made.error());
  }
  // The entry has to take exactly one line. Line feeds inside the texts do not break this, since
  // JSON writes them as escapes.
  BRINDLOW_TRY(append_line(*dir / ENTRIES_FILE, json::to_compact(entry)));
  LOG.info("Saved voice feedback entry {}", entry.id);

  // Learning follows the append and needs a learner, a settings reader and an expected text, since
  // there is nothing to correct towards without one. The settings are read at this moment, so
  // switching adaptive vocabulary off applies to the next report.
  if (how.learner && how.read_settings && !entry.expected_text.empty()) {
    const settings::AppSettings fresh = how.read_settings();
    if (fresh.adaptive_vocabulary_enabled) {
      const diagnostics::RuntimeDiagnostics& snap = entry.runtime;
      // The app that received the last transcription is preferred, because the current one may by
      // now be a different window. In the same way the loaded model goes before the selected one,
      // and the language named in the report before that of the snapshot.
      std::optional<context::AppTranscriptionContext> context =
          snap.last_transcription_app_context ? snap.last_transcription_app_context : snap.current_app_context;
      how.learner->learn_feedback_correction(context, snap.loaded_model_id.value_or(snap.selected_model),
                                             entry.selected_language.value_or(snap.selected_language),
                                             entry.expected_text, entry.actual_text, fresh.effective_custom_words());
    }
  }
  return entry;
}

// A limit of 0 is treated as 1. The limit bounds the answer, not the reading: lines are stored in
// order of arrival, so the whole file is read and sorted before the newest can be picked.
Result<std::vector<VoiceFeedbackEntry>> list_voice_feedback(const AppPaths& paths, std::uint64_t limit) {
  if (limit == 0) limit = 1;
  auto dir = feedback_dir(paths);
  if (dir.is_err()) return err(dir.error());
  const std::filesystem::path file = *dir / ENTRIES_FILE;
  std::vector<VoiceFeedbackEntry> entries;
  std::error_code ec;
  // No file means no report has been stored yet, which is an empty list and not an error.
  if (!std::filesystem::exists(file, ec)) return entries;
  std::ifstream in(file, std::ios::binary);
  if (!in) return err("Failed to open voice feedback file: " + os_error_text(errno));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (unicode::trim_white_space(line).empty()) continue;
    // A line that is not UTF-8 is damage, like a torn line: it is skipped
    // rather than hiding every good entry behind it.
    if (!unicode::is_valid_utf8(line)) continue;
    auto entry = json::from_text<VoiceFeedbackEntry>(line);
    // A line that does not decode, such as the fragment of an interrupted write, is passed over
    // and the rest is still read.
    if (entry.is_ok()) entries.push_back(std::move(entry).value());
  }
  // Reaching the end of the file sets the eof and fail bits but not the bad bit, so only a real
  // read error ends here.
  if (in.bad()) return err("Failed to read voice feedback line: " + os_error_text(errno));
  // Entries with the same millisecond keep their order in the file, the earlier line first.
  std::stable_sort(entries.begin(), entries.end(), [](const VoiceFeedbackEntry& a, const VoiceFeedbackEntry& b) {
    return a.created_at_ms > b.created_at_ms;
  });
  if (entries.size() > limit) entries.resize(static_cast<std::size_t>(limit));
  return entries;
}

// Highest count first, equal counts by key: de 2, en 5, fr 2 with a limit of 2 gives en 5, de 2.
std::vector<FeedbackCount> top_counts(const std::map<std::string, std::uint64_t>& counts, std::size_t limit) {
  std::vector<FeedbackCount> pairs;
  pairs.reserve(counts.size());
  for (const auto& [key, count] : counts) pairs.push_back(FeedbackCount{key, count});
  // The map is in ascending key order already; a stable sort by count keeps it.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const FeedbackCount& a, const FeedbackCount& b) { return a.count > b.count; });
  if (pairs.size() > limit) pairs.resize(limit);
  return pairs;
}

Result<VoiceFeedbackSummary> summarize_voice_feedback(const AppPaths& paths, std::optional<std::uint64_t> limit) {
  // The minimum is a floor: an absent or smaller limit is raised to it, and a larger one is kept.
  const std::uint64_t wanted = std::max(limit.value_or(0), MIN_FEEDBACK_SUMMARY_ENTRIES);
  auto entries = list_voice_feedback(paths, wanted);
  if (entries.is_err()) return err(entries.error());
  std::map<std::string, std::uint64_t> languages, tags, levels, issues;
  for (const VoiceFeedbackEntry& entry : *entries) {
    const auto& active = entry.runtime.parakeet_diagnostics.active_session;
    // The language named in the report wins over that of the active session. An entry with neither
    // is not counted, so the language counts can add up to less than the total.
    if (entry.selected_language) {
      ++languages[unicode::ascii_lower(*entry.selected_language)];
    } else if (active) {
      ++languages[unicode::ascii_lower(active->selected_language)];
    }
    // Lower-cased again because these tags come from the file, where a line need not have passed
    // through normalized_tags.
    for (const std::string& tag : entry.tags) ++tags[unicode::ascii_lower(tag)];
    ++levels[std::string(json::text_of(entry.runtime.input_level_state))];
    // An issue is known only for entries whose snapshot held an active session, while the input
    // level above is counted for every entry.
    if (active) ++issues[issue_key(active->estimated_issue)];
  }
  VoiceFeedbackSummary summary;
  // The number of entries looked at, which is at most the limit applied above, not the number of
  // lines in the file.
  summary.total_entries = entries->size();
  summary.top_languages = top_counts(languages, TOP_LANGUAGES);
  summary.top_tags = top_counts(tags, TOP_TAGS);
  summary.top_input_levels = top_counts(levels, TOP_INPUT_LEVELS);
  summary.top_issues = top_counts(issues, TOP_ISSUES);
  return summary;
}

const catalogue::NamedType& voice_feedback_input_type() {
  static const catalogue::NamedType TYPE{
      "VoiceFeedbackInput", "", {"src/stores/voice_feedback.h"}, [](catalogue::TypeRegistry& registry) {
        // The four fields with a trailing true are those the JSON record accepts as optional or
        // defaulted. The two lists have to stay in step.
        return catalogue::record_definition("VoiceFeedbackInput", {
            {"expected_text", catalogue::string_type()},
            {"actual_text", catalogue::string_type()},
            {"notes", catalogue::nullable(catalogue::string_type()), "", true},
            {"selected_language", catalogue::nullable(catalogue::string_type()), "", true},
            {"tags", catalogue::list_of(catalogue::string_type()), "", true},
            {"keep_audio_reference", catalogue::primitive(catalogue::PrimitiveKind::Bool), "", true},
        });
      }};
  return TYPE;
}

const catalogue::NamedType& voice_feedback_entry_type() {
  static const catalogue::NamedType TYPE{
      "VoiceFeedbackEntry", "", {"src/stores/voice_feedback.h"}, [](catalogue::TypeRegistry& registry) {
        // Unlike in the input, no field carries the trailing true, as a stored entry has gone
        // through submission. The runtime type is described by reference through the registry, not
        // spelled out here.
        return catalogue::record_definition("VoiceFeedbackEntry", {
            {"id", catalogue::string_type()},
            {"created_at_ms", catalogue::primitive(catalogue::PrimitiveKind::U64)},
            {"expected_text", catalogue::string_type()},
            {"actual_text", catalogue::string_type()},
            {"notes", catalogue::nullable(catalogue::string_type())},
            {"selected_language", catalogue::nullable(catalogue::string_type())},
            {"tags", catalogue::list_of(catalogue::string_type())},
            {"keep_audio_reference", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"runtime", catalogue::describe_reference(registry, diagnostics::runtime_diagnostics_type())},
        });
      }};
  return TYPE;
}

const catalogue::NamedType& voice_feedback_summary_type() {
  static const catalogue::NamedType TYPE{
      "VoiceFeedbackSummary", "", {"src/stores/voice_feedback.h"}, [](catalogue::TypeRegistry& registry) {
        // Each ranked list is described as string and number tuples, matching the arrays the
        // FeedbackCount codec writes.
        return catalogue::record_definition("VoiceFeedbackSummary", {
            {"total_entries", catalogue::primitive(catalogue::PrimitiveKind::Usize)},
            {"top_languages", catalogue::list_of(catalogue::tuple_of({catalogue::string_type(), catalogue::primitive(catalogue::PrimitiveKind::Usize)}))},
            {"top_tags", catalogue::list_of(catalogue::tuple_of({catalogue::string_type(), catalogue::primitive(catalogue::PrimitiveKind::Usize)}))},
            {"top_input_levels", catalogue::list_of(catalogue::tuple_of({catalogue::string_type(), catalogue::primitive(catalogue::PrimitiveKind::Usize)}))},
            {"top_issues", catalogue::list_of(catalogue::tuple_of({catalogue::string_type(), catalogue::primitive(catalogue::PrimitiveKind::Usize)}))},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::stores

namespace brindlow::json {

Result<void> Codec<stores::FeedbackCount>::read(Reader& r, stores::FeedbackCount& out) {
  return read_pair(r, out.key, out.count);
}

// A count is written as an array with the key first, for example ["en",5]. The order matters, as
// read takes the two values by position.
void Codec<stores::FeedbackCount>::write(Sink& s, const stores::FeedbackCount& value) {
  s.begin_array();
  s.string(value.key);
  s.unsigned_integer(value.count);
  s.end_array();
}

}  // namespace brindlow::json
