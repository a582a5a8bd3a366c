/*
 * Drives the telemetry logger through its log calls and reads the resulting file back, both as raw
 * text and as parsed JSON. The fixture gives each test a folder of its own, a fake clock and a
 * logger opened on the two, while the tests about opening make their own loggers. Float formatting
 * and word counting are called directly, without a file. The tests read while the logger is still
 * open, so they rely on a record being in the file by the time its log call returns. A session id
 * doubles as the session's start in Unix milliseconds, from which the end record derives the wall
 * clock.
 */
#include "observability/telemetry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>
#include <thread>

#include "observability/json_key_order.h"
#include "observability/runtime_observability.h"
#include "observability/text_counts.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::observability {
namespace {

using brindlow::testing::FakeClock;
using brindlow::testing::TempDir;
using Ordered = nlohmann::ordered_json;

// Splits at line feeds only. The line feed that ends the last record does not produce an extra
// empty entry, so the number of lines equals the number of records, and a carriage return would
// stay visible at the end of a line.
std::vector<std::string> file_lines(const std::filesystem::path& path) {
  std::istringstream in(brindlow::testing::read_file(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The folder and the clock are declared before the logger because members are built in that order
// and destroyed in reverse: the fixture lets go of its logger before the folder object is
// destroyed.
class Telemetry : public ::testing::Test {
 protected:
  // The clock is shared with the logger, so a test that advances it also changes the time stamps
  // of later records.
  Telemetry() : clock_(std::make_shared<FakeClock>()) { telemetry_ = TranscriptionTelemetry::open(dir_.path(), clock_); }

  std::filesystem::path file() const { return dir_ / TELEMETRY_FILE_NAME; }
  // Parses into ordered_json, which keeps the keys as they stand in the file; plain json would
  // sort them and hide a wrong order. A line that is not valid JSON throws and so fails the test.
  std::vector<Ordered> records() const {
    std::vector<Ordered> out;
    for (const auto& line : file_lines(file())) out.push_back(Ordered::parse(line));
    return out;
  }

  TempDir dir_;
  std::shared_ptr<FakeClock> clock_;
  std::shared_ptr<TranscriptionTelemetry> telemetry_;
};

// Every record kind once, read back line by line: Python sees the documented
// key order and each line is one compact object ended by a single line feed.
TEST_F(Telemetry, EveryKindIsWrittenWithItsKeysInOrder) {
  ASSERT_TRUE(telemetry_->is_open());
  // Taken from the clock before anything is logged, so ts_ms equals session_id in every record up
  // to the point where the clock is advanced.
  const std::uint64_t sid = unix_millis(clock_->system_now());
  auto& t = *telemetry_;
  // Fields left out of these initializers are part of the test: the expected text below shows what
  // they become. Here no provider is given and the record still says parakeet-v3, while the empty
  // device name is written as null instead of being dropped.
  t.log_session_start(sid, {.operation_id = 3, .model_id = "parakeet-tdt-0.6b-v3", .model_name = "Parakeet V3",
                            .selected_language = "fr", .device_name = std::nullopt, .recording_mode = "pushtotalk",
                            .chunk_interval_samples = 160'000, .chunk_overlap_samples = 8'000});
  // No model id is given here or in the next call, and both records are expected to carry
  // parakeet-v3.
  t.log_recording_path(sid, {.operation_id = 3, .microphone_stream_was_open = true, .recording_start_latency_ms = 4});
  t.log_engine_activation(sid, {.operation_id = 3, .already_loaded = true, .outcome = "already_loaded_before_click"});
  t.log_first_chunk_dispatch(sid, {.chunk_idx = 0, .dispatch_after_record_start_ms = 10'000, .new_samples = 160'000,
                                   .total_samples = 160'000, .flush_type = "interval"});
  t.log_chunk_candidate(sid, {.chunk_idx = 1, .flush_type = "vad", .cutoff_secs = 9.5f, .accepted = false,
                              .decision_reason = "vad_short_deferred_low_signal"});
  // The NaN energy has to come out as null, since JSON has no such number. The length in seconds
  // is derived at 16,000 samples a second: 8,000 samples give new_secs 0.5.
  t.log_chunk_sent(sid, {.chunk_idx = 1, .flush_type = "final", .new_samples = 8'000,
                         .energy = std::numeric_limits<float>::quiet_NaN(), .rms = 0.1f, .peak = 0.5f,
                         .cutoff_secs = -1.0f});
  // 32,000 samples are 2 s of audio, and 500 ms of work on them gives a realtime factor of 0.5 / 2
  // = 0.25. With 3 words in and 5 out the difference would be -2, which is held at 0.
  t.log_chunk_result(sid, {.chunk_idx = 1, .latency_ms = 500, .chunk_samples = 32'000, .words_in = 3, .words_out = 5});
  t.log_chunk_retry(sid, {.chunk_idx = 1, .retry_type = "without_overlap",
                          .retry_reason = "empty_output_after_overlap_path", .success = true});
  t.log_chunk_filtered(sid, {.chunk_idx = 2, .filter_name = "hallucination_blocklist", .raw_text = "Merci.",
                             .word_count = 1, .is_final_chunk = true,
                             .decision_reason = "single_word_short_final_chunk_blocklisted"});
  // The double space and the tab check that a run of white space separates words only once: 4
  // words. The character count keeps the white space as it is: 7 + 2 + 4 + 1 + 2 + 1 + 5 = 22.
  t.log_chunk_text_stage(sid, 2, "raw_engine_output", "bonjour  tout\tle monde");
  t.log_chunk_error(sid, 3, "engine failed: \"bad\"");
  t.log_assembly_event(sid, {.left_chunk_idx = 0, .right_chunk_idx = 1, .words_removed = 2});
  t.log_finalization_recovery(sid, {.chunk_idx = 3, .words_recovered = 4});
  // From here on ts_ms is 3000 above the session id. The session end then reports a wall clock of
  // 3000 ms for 48,000 samples, which are 3 s of audio, so its realtime factor is exactly 1.
  clock_->advance(std::chrono::milliseconds(3000));
  t.log_session_end(sid, {.total_chunks = 4, .failed_chunks = 1, .duration_samples = 48'000, .assembled_word_count = 9});
  // The accented letters take two bytes each in UTF-8, so this text has 13 bytes but 11
  // characters; the record must report 11.
  t.log_session_text_stage(sid, "final_output", "Héllo wörld");
  t.log_text_transform(sid, "filler_removal", "euh bonjour", "bonjour");
  // The operation id stays unset and is expected as null. The counters all hold different values,
  // so two of them swapped on the way to the file would show up in the comparison.
  ParakeetSessionDiagnostics diagnostics;
  diagnostics.model_id = "m";
  diagnostics.provider = "parakeet-v3";
  diagnostics.selected_language = "fr";
  diagnostics.estimated_issue = ParakeetFailureMode::BoundaryWordLoss;
  diagnostics.quality_risk_score = 0.3f;
  diagnostics.duration_secs = 2.5f;
  diagnostics.counters.total_chunks = 5;
  diagnostics.counters.empty_chunks = 1;
  diagnostics.counters.retry_chunks = 2;
  diagnostics.counters.filtered_chunks = 3;
  diagnostics.counters.trimmed_words_total = 4;
  diagnostics.counters.chunk_candidates_rejected = 6;
  diagnostics.counters.output_words = 7;
  diagnostics.counters.finalization_recoveries = 8;
  diagnostics.audio_to_word_ratio = 1.5f;
  t.log_session_quality_summary(sid, diagnostics);

  const std::string common = "event,ts_ms,session_id,";
  // One row for each call above, in the same order, with the keys joined by commas. A new record
  // kind needs its call, its row here, its line in the expected text and its name in kinds, all at
  // the same position.
  const std::vector<std::string> expected{
      common + "operation_id,model_id,model_name,provider,selected_language,device_name,recording_mode,"
               "chunk_interval_samples,chunk_overlap_samples",
      common + "operation_id,model_id,microphone_stream_was_open,model_was_loaded,recording_start_latency_ms,"
               "startup_path_latency_ms",
      common + "operation_id,model_id,activation_ms,already_loaded,outcome",
      common + "chunk_idx,dispatch_after_record_start_ms,new_samples,total_samples,flush_type",
      common + "chunk_idx,flush_type,new_samples,total_samples,overlap_samples,cutoff_secs,pending_chunks,accepted,"
               "decision_reason",
      common + "chunk_idx,flush_type,new_samples,total_samples,new_secs,energy,rms,peak,overlap_samples,cutoff_secs",
      common + "chunk_idx,latency_ms,chunk_samples,chunk_secs,realtime_factor,cutoff_secs,words_in,words_out,"
               "words_trimmed,text_preview",
      common + "chunk_idx,retry_type,retry_reason,original_samples,retry_samples,success",
      common + "chunk_idx,filter_name,raw_text_preview,word_count,chunk_samples,is_final_chunk,decision_reason",
      common + "chunk_idx,stage,word_count,char_count,text",
      common + "chunk_idx,error",
      common + "assembly_step,left_chunk_idx,right_chunk_idx,words_removed,decision_reason",
      common + "chunk_idx,recovery_type,words_recovered,text_preview",
      common + "total_chunks,failed_chunks,duration_samples,duration_secs,wall_clock_ms,realtime_factor,"
               "assembled_word_count,assembled_preview",
      common + "stage,word_count,char_count,text",
      common + "stage,before_word_count,after_word_count,removed_word_count,added_word_count,changed,before_text,"
               "after_text",
      common + "operation_id,model_id,provider,selected_language,duration_secs,total_chunks,empty_chunks,"
               "retry_chunks,filtered_chunks,trimmed_words_total,chunk_candidates_rejected,output_words,"
               "finalization_recoveries,audio_to_word_ratio,estimated_issue,quality_risk_score,"
               "assembled_preview_redacted",
  };
  // Read once, so that the byte comparison, the key orders and the search for leaked words all
  // judge the same content.
  const std::string content = brindlow::testing::read_file(file());
  // The file to the byte, as the analysis scripts read it.
  EXPECT_EQ(content,
      R"({"event":"session_start","ts_ms":1576800000000,"session_id":1576800000000,"operation_id":3,"model_id":"parakeet-tdt-0.6b-v3","model_name":"Parakeet V3","provider":"parakeet-v3","selected_language":"fr","device_name":null,"recording_mode":"pushtotalk","chunk_interval_samples":160000,"chunk_overlap_samples":8000})" "\n"
      R"({"event":"recording_path","ts_ms":1576800000000,"session_id":1576800000000,"operation_id":3,"model_id":"parakeet-v3","microphone_stream_was_open":true,"model_was_loaded":false,"recording_start_latency_ms":4,"startup_path_latency_ms":0})" "\n"
      R"({"event":"engine_activation","ts_ms":1576800000000,"session_id":1576800000000,"operation_id":3,"model_id":"parakeet-v3","activation_ms":0,"already_loaded":true,"outcome":"already_loaded_before_click"})" "\n"
      R"({"event":"first_chunk_dispatch","ts_ms":1576800000000,"session_id":1576800000000,"chunk_idx":0,"dispatch_after_record_start_ms":10000,"new_samples":160000,"total_samples":160000,"flush_type":"interval"})" "\n"
      R"({"event":"chunk_candidate","ts_ms":1576800000000,"session_id":1576800000000,"chunk_idx":1,"flush_type":"vad","new_samples":0,"total_samples":0,"overlap_samples":0,"cutoff_secs":9.5,"pending_chunks":0,"accepted":false,"decision_reason":"vad_short_deferred_low_signal"})" "\n"
      R"({"event":"chunk_sent","ts_ms":1576800000000,"session_id":1576800000000,"chunk_idx":1,"flush_type":"final","new_samples":8000,"total_samples":0,"new_secs":0.5,"energy":null,"rms":0.1,"peak":0.5,"overlap_samples":0,"cutoff_secs":-1})" "\n"
      R"({"event":"chunk_result","ts_ms":1576800000000,"session_id":1576800000000,"chunk_idx":1,"latency_ms":500,"chunk_samples":32000,"chunk_secs":2,"realtime_factor":0.25,"cutoff_secs":0,"words_in":3,"words_out":5,"words_trimmed":0,"text_preview":"[redacted]"})" "\n"
      R"({"event":"chunk_retry","ts_ms":1576800000000,"session_id":1576800000000,"chunk_idx":1,"retry_type":"without_overlap","retry_reason":"empty_output_after_overlap_path","original_samples":0,"retry_samples":0,"success":true})" "\n"
      R"({"event":"chunk_filtered","ts_ms":1576800000000,"session_id":1576800000000,"chunk_idx":2,"filter_name":"hallucination_blocklist","raw_text_preview":"Merci.","word_count":1,"chunk_samples":0,"is_final_chunk":true,"decision_reason":"single_word_short_final_chunk_blocklisted"})" "\n"
      R"({"event":"chunk_text_stage","ts_ms":1576800000000,"session_id":1576800000000,"chunk_idx":2,"stage":"raw_engine_output","word_count":4,"char_count":22,"text":"[redacted]"})" "\n"
      R"({"event":"chunk_error","ts_ms":1576800000000,"session_id":1576800000000,"chunk_idx":3,"error":"engine failed: \"bad\""})" "\n"
      R"({"event":"assembly_event","ts_ms":1576800000000,"session_id":1576800000000,"assembly_step":"deduplicate_boundary","left_chunk_idx":0,"right_chunk_idx":1,"words_removed":2,"decision_reason":"boundary_overlap_detected"})" "\n"
      R"({"event":"finalization_recovery","ts_ms":1576800000000,"session_id":1576800000000,"chunk_idx":3,"recovery_type":"promote_final_chunk_candidate","words_recovered":4,"text_preview":"[redacted]"})" "\n"
      R"({"event":"session_end","ts_ms":1576800003000,"session_id":1576800000000,"total_chunks":4,"failed_chunks":1,"duration_samples":48000,"duration_secs":3,"wall_clock_ms":3000,"realtime_factor":1,"assembled_word_count":9,"assembled_preview":"[redacted]"})" "\n"
      R"({"event":"session_text_stage","ts_ms":1576800003000,"session_id":1576800000000,"stage":"final_output","word_count":2,"char_count":11,"text":"[redacted]"})" "\n"
      R"({"event":"text_transform","ts_ms":1576800003000,"session_id":1576800000000,"stage":"filler_removal","before_word_count":2,"after_word_count":1,"removed_word_count":1,"added_word_count":0,"changed":true,"before_text":"[redacted]","after_text":"[redacted]"})" "\n"
      R"({"event":"session_quality_summary","ts_ms":1576800003000,"session_id":1576800000000,"operation_id":null,"model_id":"m","provider":"parakeet-v3","selected_language":"fr","duration_secs":2.5,"total_chunks":5,"empty_chunks":1,"retry_chunks":2,"filtered_chunks":3,"trimmed_words_total":4,"chunk_candidates_rejected":6,"output_words":7,"finalization_recoveries":8,"audio_to_word_ratio":1.5,"estimated_issue":"boundary_word_loss","quality_risk_score":0.3,"assembled_preview_redacted":true})" "\n");
  EXPECT_EQ(content.find('\r'), std::string::npos);
  EXPECT_EQ(content.back(), '\n');
  // The byte comparison fixes the text; this one checks the key order as a reader outside this
  // code gets it.
  EXPECT_EQ(testing::python_key_orders(content), expected);

  auto r = records();
  // Stops the test on a wrong count, because the loop and the checks below index records and kinds
  // by position.
  ASSERT_EQ(r.size(), expected.size());
  const char* kinds[] = {"session_start", "recording_path", "engine_activation", "first_chunk_dispatch",
                         "chunk_candidate", "chunk_sent", "chunk_result", "chunk_retry", "chunk_filtered",
                         "chunk_text_stage", "chunk_error", "assembly_event", "finalization_recovery",
                         "session_end", "session_text_stage", "text_transform", "session_quality_summary"};
  for (std::size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i]["event"], kinds[i]);
    EXPECT_EQ(r[i]["session_id"], sid);
    // Writing the parsed record out again must give back the line itself. A space after a colon or
    // a number in a longer form than needed would make the two differ.
    EXPECT_EQ(r[i].dump(), file_lines(file())[i]);  // compact: no whitespace between tokens
  }
  EXPECT_EQ(r[0]["model_name"], "Parakeet V3");
  EXPECT_TRUE(r[0]["device_name"].is_null());
  EXPECT_EQ(r[0]["provider"], "parakeet-v3");
  EXPECT_EQ(r[1]["model_id"], "parakeet-v3");
  EXPECT_TRUE(r[5]["energy"].is_null());
  // Compares two positions in the line: the whole run of four keys has to begin where new_secs
  // first occurs, so energy, rms and peak follow it directly and in this order.
  EXPECT_EQ(file_lines(file())[5].find("\"new_secs\":0.5,\"energy\":null,\"rms\":0.1,\"peak\":0.5"),
            file_lines(file())[5].find("\"new_secs\""));
  // A whole float is written without a decimal point, so it parses as an integer; the comparison
  // is by numeric value and accepts either kind.
  EXPECT_EQ(r[5]["cutoff_secs"], -1);
  // chunk_result: 2 s of audio in 500 ms; more words out than in trims nothing.
  EXPECT_EQ(r[6]["chunk_secs"], 2);
  EXPECT_EQ(r[6]["realtime_factor"], 0.25);
  EXPECT_EQ(r[6]["words_trimmed"], 0);
  EXPECT_EQ(r[6]["text_preview"], "[redacted]");
  EXPECT_EQ(r[8]["raw_text_preview"], "Merci.");
  EXPECT_EQ(r[9]["word_count"], 4);
  EXPECT_EQ(r[9]["char_count"], 22);
  EXPECT_EQ(r[10]["error"], "engine failed: \"bad\"");
  // The call passed neither the step nor the reason; both texts come from the logging side, as
  // does the recovery type of the next record.
  EXPECT_EQ(r[11]["assembly_step"], "deduplicate_boundary");
  EXPECT_EQ(r[11]["decision_reason"], "boundary_overlap_detected");
  EXPECT_EQ(r[12]["recovery_type"], "promote_final_chunk_candidate");
  EXPECT_EQ(r[13]["wall_clock_ms"], 3000);
  EXPECT_EQ(r[13]["duration_secs"], 3);
  EXPECT_EQ(r[13]["realtime_factor"], 1);
  EXPECT_EQ(r[14]["char_count"], 11);
  EXPECT_EQ(r[15]["removed_word_count"], 1);
  EXPECT_TRUE(r[16]["operation_id"].is_null());
  EXPECT_EQ(r[16]["estimated_issue"], "boundary_word_loss");
  EXPECT_EQ(r[16]["assembled_preview_redacted"], true);
  // Nothing dictated leaks beyond the two keys that carry it on purpose.
  EXPECT_EQ(content.find("bonjour"), std::string::npos);
  EXPECT_EQ(content.find("wörld"), std::string::npos);
}

// The first table pins the exact text, including whole numbers without a decimal point and null
// for values that are not finite. The second part does not care about the text, only that it leads
// back to the same float.
TEST(TelemetryFloats, ShortestFormReadsBackToTheSameValue) {
  const std::pair<float, const char*> fixed[] = {
      {0.1f, "0.1"},   {1.0f, "1"},      {-1.0f, "-1"},    {0.25f, "0.25"}, {1e20f, "1e+20"},
      {std::numeric_limits<float>::infinity(), "null"},    {-std::numeric_limits<float>::infinity(), "null"},
      {std::numeric_limits<float>::quiet_NaN(), "null"}};
  for (const auto& [value, text] : fixed) EXPECT_EQ(telemetry_f32(value), text);
  // One third has no finite decimal form, and the last two values are the smallest and largest
  // positive floats, where a digit too few gives another value or leaves the range.
  for (float value : {0.3f, 1.0f / 3.0f, 123456.789f, 1e-7f, std::numeric_limits<float>::denorm_min(),
                      std::numeric_limits<float>::max()}) {
    std::string text = telemetry_f32(value);
    // Compared with == on purpose: strtof reads straight to float, so even a difference in the
    // last bit counts as a failure.
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    EXPECT_FALSE(Ordered::parse(text).is_discarded());
  }
}

// Without samples the audio lasts 0 s, and dividing the processing time by it would give infinity
// or NaN; the factor is expected to be 0 instead. The second record starts 5000 ms after the
// current time. Both times are unsigned, so a plain subtraction would wrap to a huge number rather
// than go below zero, and 0 is expected here too.
TEST_F(Telemetry, DerivedMeasuresOfEmptyChunksAndLateSessionIds) {
  telemetry_->log_chunk_result(1, {.chunk_idx = 0, .latency_ms = 40, .chunk_samples = 0});
  // A session id from the future (clock stepped back) never gives a negative wall clock.
  telemetry_->log_session_end(unix_millis(clock_->system_now()) + 5000, {.duration_samples = 0});
  auto r = records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0]["chunk_secs"], 0);
  EXPECT_EQ(r[0]["realtime_factor"], 0);
  EXPECT_EQ(r[1]["wall_clock_ms"], 0);
  EXPECT_EQ(r[1]["realtime_factor"], 0);
}

TEST_F(Telemetry, TextsAreEscapedAndThePreviewCutAt120Characters) {
  std::string long_text;
  // 130 characters but 260 bytes. A cut at 120 bytes would leave only 60 characters, so the count
  // of 120 further down proves that characters are counted.
  for (int i = 0; i < 130; ++i) long_text += "é";
  telemetry_->log_chunk_filtered(1, {.raw_text = long_text});
  // Mixes characters that need a JSON escape with the byte 0xFF, which can never occur in valid
  // UTF-8.
  telemetry_->log_chunk_error(1, 0, std::string("line\nbreak\ttab \x01 \xff end"));
  auto lines = file_lines(file());
  ASSERT_EQ(lines.size(), 2u);  // the line feed inside the text stayed escaped
  auto r = records();
  EXPECT_EQ(count_unicode_scalars(r[0]["raw_text_preview"].get<std::string>()), 120u);
  // After parsing, the line feed, the tab and the control character are back unchanged, while the
  // invalid byte has become U+FFFD, the three bytes EF BF BD. The rest of the text around it is
  // kept.
  EXPECT_EQ(r[1]["error"], "line\nbreak\ttab \x01 \xEF\xBF\xBD end");
}

// Words are compared as counted tokens, not as a set. In the first case hello occurs twice before
// and once after, so one hello and world are removed and there is added: 3 - 2 + 1 gives the 2
// words after.
TEST(TelemetryCounts, TextTransformCountsWordChanges) {
  struct Case {
    const char* before;
    const char* after;
    // In order: words before, words after, removed, added, and whether the two texts differ at
    // all.
    TextTransformCounts counts;
  };
  const Case cases[] = {
      {"Hello hello world", "hello there", {3, 2, 2, 1, true}},
      {"same text", "same text", {2, 2, 0, 0, false}},
      // Case and surrounding punctuation are not word changes, but the text changed.
      {"Hello, world.", "hello world", {2, 2, 0, 0, true}},
      {"", "un deux", {0, 2, 0, 2, true}},
      {"c'est l\u2019été", "C'EST L\u2019ÉTÉ", {2, 2, 0, 0, true}},
      // Non-breaking and ideographic spaces separate words too.
      {"a\u00a0b\u3000c", "a b c", {3, 3, 0, 0, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(count_text_transform(c.before, c.after), c.counts) << c.before;
  // Tokens are lowercased, also beyond ASCII, and lose the guillemets and the comma at their
  // edges. The hyphen and the decimal point inside a token stay, straight quotes are kept even at
  // the edge, and a token made of dots alone disappears.
  EXPECT_EQ(tokenize_language_fragments("  «Peut-être», 3.5 ... 'ok' "),
            (std::vector<std::string>{"peut-être", "3.5", "'ok'"}));
}

// Telemetry is optional for its callers: opening gives a usable object even when nothing can be
// written, and log calls on it do nothing instead of failing.
TEST(TelemetryOpening, WithoutAUsableFolderRecordsAreDropped) {
  TempDir dir;
  // A plain file stands where a parent folder would be needed, so creating the folder below it
  // fails whatever rights the test runs with.
  brindlow::testing::write_file(dir / "not-a-folder", "x");
  // Set up before the open, because the message about the failure is written during that call.
  brindlow::testing::LogCapture log;
  auto blocked = TranscriptionTelemetry::open(dir / "not-a-folder" / "logs");
  EXPECT_FALSE(blocked->is_open());
  blocked->log_chunk_error(1, 0, "lost");
  EXPECT_TRUE(log.contains("[telemetry] failed to open log file: "));
  EXPECT_FALSE(std::filesystem::exists(dir / "not-a-folder" / "logs"));

  // No folder at all is a separate case: there is not even a path to report, and logging must
  // still be harmless.
  auto nowhere = TranscriptionTelemetry::open(std::nullopt);
  EXPECT_FALSE(nowhere->path().has_value());
  nowhere->log_chunk_error(1, 0, "lost");
}

TEST(TelemetryOpening, CreatesTheFolderAndAppendsAcrossRestarts) {
  TempDir dir;
  const auto logs = dir / "deep" / "logs";
  brindlow::testing::LogCapture log;
  // The returned pointer is a temporary that is gone at the end of the statement, so the next open
  // acts as a restart of the program over the same file.
  TranscriptionTelemetry::open(logs)->log_chunk_error(1, 0, "first");
  EXPECT_TRUE(log.contains("[telemetry] logging to " + (logs / TELEMETRY_FILE_NAME).string()));
  TranscriptionTelemetry::open(logs)->log_chunk_error(1, 1, "second");
  auto lines = file_lines(logs / TELEMETRY_FILE_NAME);
  // Two lines mean that the second open appended; had it truncated the file, only the second
  // record would be left.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("second"), std::string::npos);
  // The log holds dictated words: the file and the folders made for it are
  // the user's alone, also for a file an earlier version left readable.
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status(logs / TELEMETRY_FILE_NAME).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(logs).permissions(), fs::perms::owner_all);
  // The folder in between was created by the same open, so it has to be as private as the one that
  // holds the file.
  EXPECT_EQ(fs::status(dir / "deep").permissions(), fs::perms::owner_all);
  fs::permissions(logs / TELEMETRY_FILE_NAME, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  // No record is written here: opening the file is enough to take the added read permission away
  // again.
  TranscriptionTelemetry::open(logs);
  EXPECT_EQ(fs::status(logs / TELEMETRY_FILE_NAME).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Each record carries its writer twice, as the session id and as the first character of the error
// text, so a line pieced together from two threads gives itself away even if it still parses.
TEST_F(Telemetry, ConcurrentWritersNeverInterleaveALine) {
  constexpr int THREADS = 3;
  constexpr int RECORDS = 1500;
  // Long texts make each line span several buffer fills if writes were not whole.
  const std::string padding(3000, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    // The thread number is captured by value because the loop changes it while earlier threads are
    // running. The rest is captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < RECORDS; ++i) {
        telemetry_->log_chunk_error(static_cast<std::uint64_t>(t), static_cast<std::uint64_t>(i),
                                    std::to_string(t) + padding);
      }
    });
  }
  // All writers have to be done before the file is read, or the line count would depend on timing.
  for (auto& thread : threads) thread.join();

  auto lines = file_lines(file());
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(THREADS * RECORDS));
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  for (const auto& line : lines) {
    // Parsing without exceptions turns a broken line into a discarded value, so the failure can
    // show the first 80 characters instead of more than 3000.
    auto record = Ordered::parse(line, nullptr, false);
    ASSERT_FALSE(record.is_discarded()) << line.substr(0, 80);
    auto thread = record["session_id"].get<std::uint64_t>();
    EXPECT_EQ(record["error"], std::to_string(thread) + padding);
    seen.insert({thread, record["chunk_idx"].get<std::uint64_t>()});
  }
  // The pairs of thread and record number are all distinct. Together with the count of 3 * 1500 =
  // 4500 lines this rules out a record written twice in place of a lost one.
  EXPECT_EQ(seen.size(), lines.size());
}

}  // namespace
}  // namespace brindlow::observability
