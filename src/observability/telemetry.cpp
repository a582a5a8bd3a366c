/*
 * Appends dictation telemetry to a private log file, one compact JSON object per line. A `log_`
 * method hands its record to `write_kind`, which walks a constant table of keys and writers for
 * that record kind, while `write_record` adds the common keys, takes the lock and writes the line.
 * The tables decide which keys appear, in what order, and whether a value is copied from the
 * record, derived from it or replaced by a constant. The shared state is the file descriptor and
 * the flag for a half-written line, both used under `writer_mutex_`. No session is tracked here:
 * lines belong together only by the `session_id` the caller passes. A record that cannot be built
 * or written is dropped without telling the caller.
 */
#include "observability/telemetry.h"

#include "common/store_file.h"
#include "common/unicode.h"
#include "common/write_all.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>
#include <unordered_map>
#include <array>
#include <vector>

#include <unicode/utf8.h>

#include "common/json/writer.h"
#include "common/log.h"
#include "observability/runtime_observability.h"
#include "observability/text_counts.h"

namespace brindlow::observability {
namespace {

const logging::Logger LOG("brindlow_app_lib::runtime::telemetry");
const logging::Logger APP_LOG("brindlow_app_lib");

// Only the first reservation for a line, not a limit: the string grows when a record needs more.
constexpr std::size_t LINE_BUFFER_BYTES = 128;
constexpr std::size_t RAW_PREVIEW_CHARS = 120;
// The derived seconds and realtime factors all assume this rate, so sample counts taken at another
// rate would give wrong times.
constexpr float TELEMETRY_SAMPLE_RATE_HZ = 16'000.0f;
// Kept as a `string_view` so that `Line::put` writes it as a string; a plain character pointer
// would select the `bool` overload.
constexpr std::string_view REDACTED_TEXT = "[redacted]";

// The first `count` characters of UTF-8 `text`.
std::string_view leading_chars(std::string_view text, std::size_t count) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::int32_t length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  for (std::size_t n = 0; n < count && i < length; ++n) {
    std::int32_t begin = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // On an ill-formed sequence `U8_NEXT` may step over several bytes at once. Going back to one
    // byte past the start counts the broken bytes singly and always moves forward, so the loop
    // ends.
    if (c < 0) i = begin + 1;
  }
  // `i` stands on a character boundary here, so well-formed text is never cut inside a character.
  // A text shorter than `count` comes back whole. The result is a view into the caller's bytes.
  return text.substr(0, static_cast<std::size_t>(i));
}

}  // namespace

// Writes the shortest decimal form that reads back as the same float, so 0.1f becomes "0.1" and
// not the digits of its double value. JSON has no notation for infinity or NaN, hence "null" for
// those. `to_chars` also ignores the locale, so the decimal separator is always a point.
std::string telemetry_f32(float value) {
  if (!std::isfinite(value)) return "null";
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "null";
  return std::string(buffer, end);
}

namespace {
namespace telemetry_kinds {

// One compact JSON object under construction.
class Line {
 public:
  // Builds the line from left to right: the prefix, the opening brace and the three keys common to
  // all records, so the kind's own keys follow them. `object_start_` remembers where the brace
  // stands, because a prefix shifts it. Nothing checks for duplicate keys, so a kind must not use
  // `event`, `ts_ms` or `session_id` again.
  Line(std::string_view prefix, std::string_view event, std::uint64_t ts_ms, std::uint64_t session_id)
      : object_start_(prefix.size()) {
    text_.reserve(LINE_BUFFER_BYTES);
    text_ += prefix;
    text_ += '{';
    put("event", event);
    put("ts_ms", ts_ms);
    put("session_id", session_id);
  }

  void put(std::string_view key, std::string_view value) {
    name(key);
    quote(value);
  }
  // Needed because a `std::string` converts equally well to `string_view` and to an optional one;
  // without this overload the call would be ambiguous.
  void put(std::string_view key, const std::string& value) { put(key, std::string_view(value)); }
  // An absent value still writes its key, with null, so the lines of one kind have the same set of
  // keys.
  void put(std::string_view key, const std::optional<std::string_view>& value) {
    if (value) {
      put(key, *value);
    } else {
      null(key);
    }
  }
  void put(std::string_view key, std::uint64_t value) {
    name(key);
    // The largest 64-bit value has 20 digits, so the buffer always suffices and the error code
    // needs no check.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    text_.append(buffer, end);
  }
  void put(std::string_view key, const std::optional<std::uint64_t>& value) {
    if (value) {
      put(key, *value);
    } else {
      null(key);
    }
  }
  void put(std::string_view key, float value) {
    name(key);
    text_ += telemetry_f32(value);
  }
  // A `const char*` value would land here, since pointer to bool is a built-in conversion and wins
  // over `string_view`. Pass string values as `string_view` or `std::string`. Plain `int` or
  // `double` values do not compile, because several overloads fit them equally well.
  void put(std::string_view key, bool value) {
    name(key);
    text_ += value ? "true" : "false";
  }
  void null(std::string_view key) {
    name(key);
    text_ += "null";
  }

  // Callable only on an rvalue, since it moves the text out and leaves the builder spent. The
  // newline is part of the returned text, so it goes out together with the record.
  std::string finish() && {
    text_ += "}\n";
    return std::move(text_);
  }

 private:
  void name(std::string_view key) {
    // A comma is due once something follows the opening brace. With the prefix "\n" the brace is
    // at index 1 and the text is 2 long before the first key: 2 > 2 is false, so no comma is
    // written. Measuring from 0 instead would put one right after the brace.
    if (text_.size() > object_start_ + 1) text_ += ',';
    quote(key);
    text_ += ':';
  }

  // Bytes that are not UTF-8 become U+FFFD rather than costing the record:
  // the line must stay valid JSON for whoever reads the file.
  void quote(std::string_view value) { json::append_quoted(text_, unicode::to_valid_utf8(value)); }

  std::size_t object_start_;
  std::string text_;
};

}  // namespace telemetry_kinds
}  // namespace

// Takes over `fd`, which the destructor closes. A value of -1 makes an object that accepts records
// and drops them.
TranscriptionTelemetry::TranscriptionTelemetry(std::optional<std::filesystem::path> path, int fd,
                                               std::shared_ptr<Clock> clock)
    : path_(std::move(path)), clock_(std::move(clock)), fd_(fd) {}

TranscriptionTelemetry::~TranscriptionTelemetry() {
  if (fd_ >= 0) ::close(fd_);
}

// Always returns an object, so callers need no separate path for disabled telemetry. Without a
// folder it has neither path nor descriptor; if opening the file fails, it keeps the path but has
// no descriptor, and records are dropped in `write_record`.
std::shared_ptr<TranscriptionTelemetry> TranscriptionTelemetry::open(
    const std::optional<std::filesystem::path>& log_dir, std::shared_ptr<Clock> clock) {
  if (!log_dir || log_dir->empty()) {
    return std::shared_ptr<TranscriptionTelemetry>(new TranscriptionTelemetry(std::nullopt, -1, clock));
  }
  std::filesystem::path path = *log_dir / TELEMETRY_FILE_NAME;
  // Has to come before the open, which creates the file but not the folders above it.
  create_private_folders(*log_dir);

  // Append only, never truncate: the log outlives restarts.
  // It holds words the user dictated: for the user alone, also when an
  // earlier version made it readable by others.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) LOG.warn("[telemetry] failed to open log file: {}", path.string());
  // The mode given to `open` counts only when the file is created; one that already exists keeps
  // its old permission bits until this call.
  if (fd >= 0) ::fchmod(fd, 0600);
  APP_LOG.info("[telemetry] logging to {}", path.string());
  return std::shared_ptr<TranscriptionTelemetry>(new TranscriptionTelemetry(path, fd, std::move(clock)));
}

// Tells whether records have a file to go to. A failed write does not change the answer, because
// `write_record` leaves the descriptor open.
bool TranscriptionTelemetry::is_open() const {
  std::lock_guard lock(writer_mutex_);
  return fd_ >= 0;
}

// `fill` adds the keys of one kind and runs while the lock is held, so it must be short and must
// not log telemetry itself: the mutex would be locked twice by the same thread.
template <class Fill>
void TranscriptionTelemetry::write_record(std::string_view event, std::uint64_t session_id, Fill fill) {
  // Read once and also passed to `fill`, so values derived from the time agree with the `ts_ms` on
  // the same line. It is read before the lock, so when threads compete, neighbouring lines may be
  // slightly out of time order.
  const std::uint64_t ts_ms = unix_millis(clock_->system_now());
  std::lock_guard lock(writer_mutex_);
  if (fd_ < 0) return;
  std::string line;
  try {
    // A line cut short by an earlier failed write is closed first, so this
    // record does not end up glued to its remains.
    telemetry_kinds::Line builder(line_broken_ ? "\n" : "", event, ts_ms, session_id);
    fill(builder, ts_ms);
    line = std::move(builder).finish();
  } catch (...) {
    return;  // out of memory while building: this record is lost, not the log
  }
  // The whole line goes to the operating system in one write (the line is
  // the buffer, flushed per record); a failure only costs this record.
  std::size_t written = 0;
  (void)write_all(fd_, line, written);
  // Decides from the bytes that reached the file. If 80 of 200 went out, the file ends in half a
  // line and the next record starts with a newline. If none did, the file is unchanged, so the
  // flag must keep its earlier value: an older half line may still be waiting to be closed.
  if (written == line.size()) {
    line_broken_ = false;
  } else if (written > 0) {
    line_broken_ = true;
  }
}

namespace {
namespace telemetry_kinds {

// What a derived value may read besides its record.
struct Stamp {
  // The same reading that was written as the line's `ts_ms`.
  std::uint64_t ts_ms = 0;
  std::uint64_t session_id = 0;
};

// Converts before dividing, so fractions survive: 8,000 samples give 0.5 and not 0.
constexpr float seconds_of(std::uint64_t samples) { return static_cast<float>(samples) / TELEMETRY_SAMPLE_RATE_HZ; }

// The records that the writers below take as plain arguments.
struct ChunkTextStage {
  // Holds the counts but not the text they were taken from. The `stage` view must outlive the
  // write, which holds because the record is built and written within one `log_` call.
  std::uint64_t chunk_idx = 0;
  std::string_view stage;
  std::uint64_t word_count = 0;
  std::uint64_t char_count = 0;
};
struct ChunkError {
  std::uint64_t chunk_idx = 0;
  std::string_view error;
};
struct SessionTextStage {
  std::string_view stage;
  std::uint64_t word_count = 0;
  std::uint64_t char_count = 0;
};
struct TextTransform {
  std::string_view stage;
  TextTransformCounts counts;
};

// One key of a record kind and how its value is written: from a member,
// derived from the record, or a constant.
template <class R>
struct Field {
  // The views point at string literals and `write` is a plain function pointer, which a
  // captureless lambda converts to. That is what allows whole tables to be compile-time constants.
  std::string_view key;
  void (*write)(Line&, std::string_view key, const R&, const Stamp&);
};

// A record kind: its event name and its keys in order. The tables are
// constants with nothing to destroy, so a record written while the process
// exits still finds them.
template <class R, std::size_t N>
struct Kind {
  // The record type and the number of keys are deduced from the initialiser. `std::array`
  // deduction needs equal element types, so a field of another record type in the table fails to
  // compile.
  std::string_view event;
  std::array<Field<R>, N> fields;
};

// Takes the record type out of a pointer to member. The general form is only declared, so anything
// other than a member pointer is refused at compile time.
template <class T>
struct MemberOf;
template <class R, class M>
struct MemberOf<M R::*> {
  using Record = R;
};

// A key whose value is copied from one member. The record type comes from the member pointer, and
// the member's type picks the `Line::put` overload, so changing that type can also change how the
// value looks in the JSON.
template <auto Member>
constexpr Field<typename MemberOf<decltype(Member)>::Record> member(std::string_view key) {
  using R = typename MemberOf<decltype(Member)>::Record;
  return {key, [](Line& l, std::string_view k, const R& r, const Stamp&) { l.put(k, r.*Member); }};
}

// `Derive` is a captureless lambda taking (record, stamp).
template <class R, class Derive>
constexpr Field<R> derived(std::string_view key, Derive) {
  // Only the lambda's type is used: `Derive{}` makes a fresh one on each write, which works
  // because it captures nothing. `R` cannot be deduced from the arguments, so the tables name it.
  return {key, [](Line& l, std::string_view k, const R& r, const Stamp& s) {
            l.put(k, Derive{}(r, s));
          }};
}

// Writes a fixed marker under a key that names a text. The record is not read at all, so its
// content cannot reach the line through this key, while readers still find the key in place.
template <class R>
constexpr Field<R> redacted(std::string_view key) {
  return {key, [](Line& l, std::string_view k, const R&, const Stamp&) {
            l.put(k, REDACTED_TEXT);
          }};
}

// The order of the entries is the order of the keys in the line. To add a key, add an entry; the
// writing code needs no change.
constexpr Kind SESSION_START{"session_start", std::array{
    member<&TelemetrySessionStart::operation_id>("operation_id"),
    member<&TelemetrySessionStart::model_id>("model_id"),
    member<&TelemetrySessionStart::model_name>("model_name"),
    member<&TelemetrySessionStart::provider>("provider"),
    member<&TelemetrySessionStart::selected_language>("selected_language"),
    member<&TelemetrySessionStart::device_name>("device_name"),
    member<&TelemetrySessionStart::recording_mode>("recording_mode"),
    member<&TelemetrySessionStart::chunk_interval_samples>("chunk_interval_samples"),
    member<&TelemetrySessionStart::chunk_overlap_samples>("chunk_overlap_samples"),
}};

constexpr Kind RECORDING_PATH{"recording_path", std::array{
    member<&TelemetryRecordingPath::operation_id>("operation_id"),
    member<&TelemetryRecordingPath::model_id>("model_id"),
    member<&TelemetryRecordingPath::microphone_stream_was_open>("microphone_stream_was_open"),
    member<&TelemetryRecordingPath::model_was_loaded>("model_was_loaded"),
    member<&TelemetryRecordingPath::recording_start_latency_ms>("recording_start_latency_ms"),
    member<&TelemetryRecordingPath::startup_path_latency_ms>("startup_path_latency_ms"),
}};

constexpr Kind ENGINE_ACTIVATION{"engine_activation", std::array{
    member<&TelemetryEngineActivation::operation_id>("operation_id"),
    member<&TelemetryEngineActivation::model_id>("model_id"),
    member<&TelemetryEngineActivation::activation_ms>("activation_ms"),
    member<&TelemetryEngineActivation::already_loaded>("already_loaded"),
    member<&TelemetryEngineActivation::outcome>("outcome"),
}};

constexpr Kind FIRST_CHUNK_DISPATCH{"first_chunk_dispatch", std::array{
    member<&TelemetryFirstChunkDispatch::chunk_idx>("chunk_idx"),
    member<&TelemetryFirstChunkDispatch::dispatch_after_record_start_ms>("dispatch_after_record_start_ms"),
    member<&TelemetryFirstChunkDispatch::new_samples>("new_samples"),
    member<&TelemetryFirstChunkDispatch::total_samples>("total_samples"),
    member<&TelemetryFirstChunkDispatch::flush_type>("flush_type"),
}};

constexpr Kind CHUNK_CANDIDATE{"chunk_candidate", std::array{
    member<&TelemetryChunkCandidate::chunk_idx>("chunk_idx"),
    member<&TelemetryChunkCandidate::flush_type>("flush_type"),
    member<&TelemetryChunkCandidate::new_samples>("new_samples"),
    member<&TelemetryChunkCandidate::total_samples>("total_samples"),
    member<&TelemetryChunkCandidate::overlap_samples>("overlap_samples"),
    member<&TelemetryChunkCandidate::cutoff_secs>("cutoff_secs"),
    member<&TelemetryChunkCandidate::pending_chunks>("pending_chunks"),
    member<&TelemetryChunkCandidate::accepted>("accepted"),
    member<&TelemetryChunkCandidate::decision_reason>("decision_reason"),
}};

using ChunkSent = TelemetryChunkSent;
// `new_secs` is derived from `new_samples` on writing, so the two cannot disagree: 24,000 samples
// give 1.5.
constexpr Kind CHUNK_SENT{"chunk_sent", std::array{
    member<&ChunkSent::chunk_idx>("chunk_idx"),
    member<&ChunkSent::flush_type>("flush_type"),
    member<&ChunkSent::new_samples>("new_samples"),
    member<&ChunkSent::total_samples>("total_samples"),
    derived<ChunkSent>("new_secs", [](const ChunkSent& r, const Stamp&) { return seconds_of(r.new_samples); }),
    member<&ChunkSent::energy>("energy"),
    member<&ChunkSent::rms>("rms"),
    member<&ChunkSent::peak>("peak"),
    member<&ChunkSent::overlap_samples>("overlap_samples"),
    member<&ChunkSent::cutoff_secs>("cutoff_secs"),
}};

using ChunkResult = TelemetryChunkResult;
constexpr Kind CHUNK_RESULT{"chunk_result", std::array{
    member<&ChunkResult::chunk_idx>("chunk_idx"),
    member<&ChunkResult::latency_ms>("latency_ms"),
    member<&ChunkResult::chunk_samples>("chunk_samples"),
    derived<ChunkResult>("chunk_secs", [](const ChunkResult& r, const Stamp&) { return seconds_of(r.chunk_samples); }),
    derived<ChunkResult>("realtime_factor",
                         [](const ChunkResult& r, const Stamp&) {
                           // Processing time divided by audio time. A chunk of 32,000 samples
                           // lasts 2 s; with a latency of 500 ms the factor is 500 / 2000 = 0.25,
                           // below 1 meaning faster than the speech itself. An empty chunk gives 0
                           // instead of a division by zero, which would come out as null.
                           return r.chunk_samples == 0
                                      ? 0.0f
                                      : static_cast<float>(r.latency_ms) / (1000.0f * seconds_of(r.chunk_samples));
                         }),
    member<&ChunkResult::cutoff_secs>("cutoff_secs"),
    member<&ChunkResult::words_in>("words_in"),
    member<&ChunkResult::words_out>("words_out"),
    derived<ChunkResult>("words_trimmed",
                         [](const ChunkResult& r, const Stamp&) -> std::uint64_t {
                           // The counts are unsigned, so the comparison must come first: 12 in and
                           // 9 out give 3, but 5 in and 7 out give 0 rather than a huge wrapped
                           // number.
                           return r.words_in > r.words_out ? r.words_in - r.words_out : 0;
                         }),
    redacted<ChunkResult>("text_preview"),
}};

constexpr Kind CHUNK_RETRY{"chunk_retry", std::array{
    member<&TelemetryChunkRetry::chunk_idx>("chunk_idx"),
    member<&TelemetryChunkRetry::retry_type>("retry_type"),
    member<&TelemetryChunkRetry::retry_reason>("retry_reason"),
    member<&TelemetryChunkRetry::original_samples>("original_samples"),
    member<&TelemetryChunkRetry::retry_samples>("retry_samples"),
    member<&TelemetryChunkRetry::success>("success"),
}};

using ChunkFiltered = TelemetryChunkFiltered;
constexpr Kind CHUNK_FILTERED{"chunk_filtered", std::array{
    member<&ChunkFiltered::chunk_idx>("chunk_idx"),
    member<&ChunkFiltered::filter_name>("filter_name"),
    derived<ChunkFiltered>("raw_text_preview",
                           [](const ChunkFiltered& r, const Stamp&) {
                             // Cut by characters and not bytes, so a preview in a multi-byte
                             // script is as long as one in ASCII. The view stays valid because the
                             // record outlives the write.
                             return leading_chars(r.raw_text, RAW_PREVIEW_CHARS);
                           }),
    member<&ChunkFiltered::word_count>("word_count"),
    member<&ChunkFiltered::chunk_samples>("chunk_samples"),
    member<&ChunkFiltered::is_final_chunk>("is_final_chunk"),
    member<&ChunkFiltered::decision_reason>("decision_reason"),
}};

constexpr Kind CHUNK_TEXT_STAGE{"chunk_text_stage", std::array{
    member<&ChunkTextStage::chunk_idx>("chunk_idx"),
    member<&ChunkTextStage::stage>("stage"),
    member<&ChunkTextStage::word_count>("word_count"),
    member<&ChunkTextStage::char_count>("char_count"),
    redacted<ChunkTextStage>("text"),
}};

constexpr Kind CHUNK_ERROR{"chunk_error", std::array{
    member<&ChunkError::chunk_idx>("chunk_idx"),
    member<&ChunkError::error>("error"),
}};

constexpr Kind ASSEMBLY_EVENT{"assembly_event", std::array{
    member<&TelemetryAssemblyEvent::assembly_step>("assembly_step"),
    member<&TelemetryAssemblyEvent::left_chunk_idx>("left_chunk_idx"),
    member<&TelemetryAssemblyEvent::right_chunk_idx>("right_chunk_idx"),
    member<&TelemetryAssemblyEvent::words_removed>("words_removed"),
    member<&TelemetryAssemblyEvent::decision_reason>("decision_reason"),
}};

using FinalizationRecovery = TelemetryFinalizationRecovery;
constexpr Kind FINALIZATION_RECOVERY{"finalization_recovery", std::array{
    member<&FinalizationRecovery::chunk_idx>("chunk_idx"),
    member<&FinalizationRecovery::recovery_type>("recovery_type"),
    member<&FinalizationRecovery::words_recovered>("words_recovered"),
    redacted<FinalizationRecovery>("text_preview"),
}};

using SessionEnd = TelemetrySessionEnd;
// The wall clock runs from the session id, which is the start's time.
constexpr std::uint64_t wall_clock_ms(const Stamp& s) { return s.ts_ms > s.session_id ? s.ts_ms - s.session_id : 0; }
// The end record compares the audio's length with the time since the session began. That works
// only if `session_id` is the start in the same epoch milliseconds as `ts_ms`. An id later than
// the stamp, as after the clock is set back, gives a wall time of 0 instead of wrapping.
constexpr Kind SESSION_END{"session_end", std::array{
    member<&SessionEnd::total_chunks>("total_chunks"),
    member<&SessionEnd::failed_chunks>("failed_chunks"),
    member<&SessionEnd::duration_samples>("duration_samples"),
    derived<SessionEnd>("duration_secs",
                        [](const SessionEnd& r, const Stamp&) { return seconds_of(r.duration_samples); }),
    derived<SessionEnd>("wall_clock_ms", [](const SessionEnd&, const Stamp& s) { return wall_clock_ms(s); }),
    derived<SessionEnd>("realtime_factor",
                        [](const SessionEnd& r, const Stamp& s) {
                          // Wall time divided by audio time, unlike the chunk factor, which uses
                          // the chunk's latency. With id 1000, stamp 6000 and 160,000 samples,
                          // 5000 ms over 10 s of audio gives 0.5. A session without audio gives 0.
                          const float duration_secs = seconds_of(r.duration_samples);
                          return duration_secs > 0.0f
                                     ? static_cast<float>(wall_clock_ms(s)) / (1000.0f * duration_secs)
                                     : 0.0f;
                        }),
    member<&SessionEnd::assembled_word_count>("assembled_word_count"),
    redacted<SessionEnd>("assembled_preview"),
}};

constexpr Kind SESSION_TEXT_STAGE{"session_text_stage", std::array{
    member<&SessionTextStage::stage>("stage"),
    member<&SessionTextStage::word_count>("word_count"),
    member<&SessionTextStage::char_count>("char_count"),
    redacted<SessionTextStage>("text"),
}};

// `member` reaches only direct members of the record; the counts sit one level deeper, in
// `counts`, so this variant goes through it.
template <std::uint64_t TextTransformCounts::*Count>
constexpr Field<TextTransform> transform_count(std::string_view key) {
  return {key, [](Line& l, std::string_view k, const TextTransform& r, const Stamp&) { l.put(k, r.counts.*Count); }};
}
constexpr Kind TEXT_TRANSFORM{"text_transform", std::array{
    member<&TextTransform::stage>("stage"),
    transform_count<&TextTransformCounts::before_word_count>("before_word_count"),
    transform_count<&TextTransformCounts::after_word_count>("after_word_count"),
    transform_count<&TextTransformCounts::removed_word_count>("removed_word_count"),
    transform_count<&TextTransformCounts::added_word_count>("added_word_count"),
    derived<TextTransform>("changed", [](const TextTransform& r, const Stamp&) { return r.counts.changed; }),
    redacted<TextTransform>("before_text"),
    redacted<TextTransform>("after_text"),
}};

using Quality = ParakeetSessionDiagnostics;
// Does for the session counters inside the diagnostics what `transform_count` does for the text
// counts.
template <std::uint64_t ChunkSessionCounters::*Count>
constexpr Field<Quality> counter(std::string_view key) {
  return {key, [](Line& l, std::string_view k, const Quality& d, const Stamp&) { l.put(k, d.counters.*Count); }};
}
// Mixes values of the diagnostics with those of its nested counters in one flat object. The last
// key is a constant true: this kind carries no preview text, only the statement that it was left
// out.
constexpr Kind SESSION_QUALITY_SUMMARY{"session_quality_summary", std::array{
    member<&Quality::operation_id>("operation_id"),
    member<&Quality::model_id>("model_id"),
    member<&Quality::provider>("provider"),
    member<&Quality::selected_language>("selected_language"),
    member<&Quality::duration_secs>("duration_secs"),
    counter<&ChunkSessionCounters::total_chunks>("total_chunks"),
    counter<&ChunkSessionCounters::empty_chunks>("empty_chunks"),
    counter<&ChunkSessionCounters::retry_chunks>("retry_chunks"),
    counter<&ChunkSessionCounters::filtered_chunks>("filtered_chunks"),
    counter<&ChunkSessionCounters::trimmed_words_total>("trimmed_words_total"),
    counter<&ChunkSessionCounters::chunk_candidates_rejected>("chunk_candidates_rejected"),
    counter<&ChunkSessionCounters::output_words>("output_words"),
    counter<&ChunkSessionCounters::finalization_recoveries>("finalization_recoveries"),
    member<&Quality::audio_to_word_ratio>("audio_to_word_ratio"),
    derived<Quality>("estimated_issue",
                     [](const Quality& d, const Stamp&) { return parakeet_failure_mode_json_name(d.estimated_issue); }),
    member<&Quality::quality_risk_score>("quality_risk_score"),
    derived<Quality>("assembled_preview_redacted", [](const Quality&, const Stamp&) { return true; }),
}};

}  // namespace telemetry_kinds
}  // namespace

// Joins a table with its record and writes the fields in table order. The lambda captures by
// reference, which is sound because `write_record` runs it before returning; views inside the
// record therefore need to last only for this call.
template <class Kind, class R>
void TranscriptionTelemetry::write_kind(std::uint64_t session_id, const Kind& kind, const R& record) {
  write_record(kind.event, session_id, [&](telemetry_kinds::Line& l, std::uint64_t ts_ms) {
    const telemetry_kinds::Stamp stamp{ts_ms, session_id};
    for (const auto& field : kind.fields) field.write(l, field.key, record, stamp);
  });
}

// Like the other plain forwards below, this pairs a record type with its table. A wrong pairing
// does not compile, because the table's writers accept only their own record type.
void TranscriptionTelemetry::log_session_start(std::uint64_t session_id, const TelemetrySessionStart& r) {
  write_kind(session_id, telemetry_kinds::SESSION_START, r);
}
void TranscriptionTelemetry::log_recording_path(std::uint64_t session_id, const TelemetryRecordingPath& r) {
  write_kind(session_id, telemetry_kinds::RECORDING_PATH, r);
}
void TranscriptionTelemetry::log_engine_activation(std::uint64_t session_id, const TelemetryEngineActivation& r) {
  write_kind(session_id, telemetry_kinds::ENGINE_ACTIVATION, r);
}
void TranscriptionTelemetry::log_first_chunk_dispatch(std::uint64_t session_id,
                                                      const TelemetryFirstChunkDispatch& r) {
  write_kind(session_id, telemetry_kinds::FIRST_CHUNK_DISPATCH, r);
}
void TranscriptionTelemetry::log_chunk_candidate(std::uint64_t session_id, const TelemetryChunkCandidate& r) {
  write_kind(session_id, telemetry_kinds::CHUNK_CANDIDATE, r);
}
void TranscriptionTelemetry::log_chunk_sent(std::uint64_t session_id, const TelemetryChunkSent& r) {
  write_kind(session_id, telemetry_kinds::CHUNK_SENT, r);
}
void TranscriptionTelemetry::log_chunk_result(std::uint64_t session_id, const TelemetryChunkResult& r) {
  write_kind(session_id, telemetry_kinds::CHUNK_RESULT, r);
}
void TranscriptionTelemetry::log_chunk_retry(std::uint64_t session_id, const TelemetryChunkRetry& r) {
  write_kind(session_id, telemetry_kinds::CHUNK_RETRY, r);
}
void TranscriptionTelemetry::log_chunk_filtered(std::uint64_t session_id, const TelemetryChunkFiltered& r) {
  write_kind(session_id, telemetry_kinds::CHUNK_FILTERED, r);
}
// Counts words and characters here, before the writer lock is taken, so a long text does not hold
// up other threads. Only the counts go into the record.
void TranscriptionTelemetry::log_chunk_text_stage(std::uint64_t session_id, std::uint64_t chunk_idx,
                                                  std::string_view stage, std::string_view text) {
  const telemetry_kinds::ChunkTextStage record{chunk_idx, stage, count_whitespace_words(text),
                                               count_unicode_scalars(text)};
  write_kind(session_id, telemetry_kinds::CHUNK_TEXT_STAGE, record);
}
// The error message goes into the line as given, apart from JSON escaping and the replacement of
// invalid UTF-8.
void TranscriptionTelemetry::log_chunk_error(std::uint64_t session_id, std::uint64_t chunk_idx,
                                             std::string_view error) {
  write_kind(session_id, telemetry_kinds::CHUNK_ERROR, telemetry_kinds::ChunkError{chunk_idx, error});
}
void TranscriptionTelemetry::log_assembly_event(std::uint64_t session_id, const TelemetryAssemblyEvent& r) {
  write_kind(session_id, telemetry_kinds::ASSEMBLY_EVENT, r);
}
void TranscriptionTelemetry::log_finalization_recovery(std::uint64_t session_id,
                                                       const TelemetryFinalizationRecovery& r) {
  write_kind(session_id, telemetry_kinds::FINALIZATION_RECOVERY, r);
}
// The stamp taken during this call closes the session's wall time, so a late call lengthens
// `wall_clock_ms` and raises the realtime factor.
void TranscriptionTelemetry::log_session_end(std::uint64_t session_id, const TelemetrySessionEnd& r) {
  write_kind(session_id, telemetry_kinds::SESSION_END, r);
}
void TranscriptionTelemetry::log_session_text_stage(std::uint64_t session_id, std::string_view stage,
                                                    std::string_view text) {
  write_kind(session_id, telemetry_kinds::SESSION_TEXT_STAGE,
             telemetry_kinds::SessionTextStage{stage, count_whitespace_words(text), count_unicode_scalars(text)});
}
// The comparison of both texts runs before the lock is taken, and only its counts are kept in the
// record.
void TranscriptionTelemetry::log_text_transform(std::uint64_t session_id, std::string_view stage,
                                                std::string_view before_text, std::string_view after_text) {
  const telemetry_kinds::TextTransform record{stage, count_text_transform(before_text, after_text)};
  write_kind(session_id, telemetry_kinds::TEXT_TRANSFORM, record);
}
void TranscriptionTelemetry::log_session_quality_summary(std::uint64_t session_id,
                                                         const ParakeetSessionDiagnostics& d) {
  write_kind(session_id, telemetry_kinds::SESSION_QUALITY_SUMMARY, d);
}

// Compares the texts as bags of fragments, ignoring order. With fragments a, b, b before and b, c
// after, a and one b are removed (2) and c is added (1). Words are counted by whitespace but
// removals and additions by fragment, so before minus removed plus added need not equal after.
TextTransformCounts count_text_transform(std::string_view before_text, std::string_view after_text) {
  // Most stages change nothing: the same text removes and adds no fragment.
  if (before_text == after_text) {
    // Only the word counts are set, from a single count since the texts are equal; the other
    // values keep their defaults.
    TextTransformCounts same;
    same.before_word_count = same.after_word_count = count_whitespace_words(before_text);
    return same;
  }
  std::unordered_map<std::string, std::int64_t> before;
  std::unordered_map<std::string, std::int64_t> after;
  // Counts how often each fragment occurs, so that losing one of two equal fragments is noticed; a
  // plain set would miss it.
  for (auto& fragment : tokenize_language_fragments(before_text)) ++before[std::move(fragment)];
  for (auto& fragment : tokenize_language_fragments(after_text)) ++after[std::move(fragment)];
  TextTransformCounts counts;
  for (const auto& [fragment, n] : before) {
    auto found = after.find(fragment);
    std::int64_t kept = found == after.end() ? 0 : found->second;
    // Only a surplus counts. A fragment that became more frequent is skipped here and picked up by
    // the loop over `after`, so no occurrence is counted on both sides.
    if (n > kept) counts.removed_word_count += static_cast<std::uint64_t>(n - kept);
  }
  for (const auto& [fragment, n] : after) {
    auto found = before.find(fragment);
    std::int64_t had = found == before.end() ? 0 : found->second;
    if (n > had) counts.added_word_count += static_cast<std::uint64_t>(n - had);
  }
  counts.before_word_count = count_whitespace_words(before_text);
  counts.after_word_count = count_whitespace_words(after_text);
  // Judged by the texts and not by the counts: moving words around may remove and add nothing, yet
  // it is still a change.
  counts.changed = before_text != after_text;
  return counts;
}

}  // namespace brindlow::observability
