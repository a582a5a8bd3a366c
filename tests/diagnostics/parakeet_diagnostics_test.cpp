// The speech-model diagnostics state: the ordered issue rules at their
// edges, the clamped risk score, the bounded list of finished sessions.
#include "diagnostics/parakeet_diagnostics.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace brindlow::diagnostics {
namespace {

using Mode = observability::ParakeetFailureMode;

// Builds a start record that differs between sessions only in its ids. The operation id is 40 plus
// the session id, so session 1 carries 41, which the second test looks for after finishing.
ParakeetSessionStart start_of(std::uint64_t session_id) {
  ParakeetSessionStart s;
  s.session_id = session_id;
  s.operation_id = 40 + session_id;
  s.binding_id = "transcribe";
  s.model_id = "parakeet-tdt-0.6b-v3-multilingual";
  s.model_name = "Native";
  s.provider = "cpu";
  s.selected_language = "fr";
  s.recording_mode = "toggle";
  s.chunk_interval_samples = 96'000;
  s.chunk_overlap_samples = 8'000;
  return s;
}

TEST(ParakeetDiagnostics, TheFirstRuleThatHoldsNamesTheIssueAndTheRiskIsClamped) {
  // Sample counts are at 16 kHz, so 160'000 samples are 10 seconds and 126'400 are 7.9.
  struct Case {
    const char* name;
    observability::ChunkSessionCounters counters;
    std::uint64_t samples;
    std::uint64_t words;
    Mode issue;
    float risk;
  };
  // Starts from default counters and lets the row set just those it is about.
  auto with = [](auto set) {
    observability::ChunkSessionCounters c;
    set(c);
    return c;
  };
  // Neighbouring rows stand on both sides of a limit. Ten seconds with 11 words is low density and
  // with 12 is not, while 7.9 seconds with one word is too short to be judged. Risk is a separate
  // sum: trimmed words add at most 0.25, so 11, 12 and 60 of them score alike although the issue
  // changes at 12.
  const std::vector<Case> cases{
      {"nothing recorded", {}, 0, 0, Mode::Healthy, 0.0f},
      {"10 s with 11 words", {}, 160'000, 11, Mode::LowAudioDensity, 0.0f},
      {"10 s with 12 words", {}, 160'000, 12, Mode::Healthy, 0.0f},
      {"7.9 s with 1 word", {}, 126'400, 1, Mode::Healthy, 0.0f},
      {"11 trimmed words", with([](auto& c) { c.trimmed_words_total = 11; }), 16'000, 5, Mode::Healthy, 0.25f},
      {"12 trimmed words", with([](auto& c) { c.trimmed_words_total = 12; }), 16'000, 5, Mode::OvertrimOverlap, 0.25f},
      {"2 rejected cuts", with([](auto& c) { c.chunk_candidates_rejected = 2; }), 16'000, 5, Mode::Healthy, 0.2f},
      {"3 rejected cuts", with([](auto& c) { c.chunk_candidates_rejected = 3; }), 16'000, 5,
       Mode::UnderchunkingLongUtterance, 0.2f},
      {"empty and filtered beat everything",
       with([](auto& c) {
         // This input also meets the density, trimming and recovery rules, so it shows that the
         // empty-and-filtered rule is asked first. The risk is 0.18 + 0.10 + 2 × 0.07 + 0.25 -
         // 0.03 = 0.64.
         c.empty_chunks = 1;
         c.filtered_chunks = 1;
         c.chunks_without_word_timestamps = 2;
         c.finalization_recoveries = 1;
         c.trimmed_words_total = 40;
       }),
       160'000, 1, Mode::FinalChunkHallucination, 0.18f + 0.10f + 0.14f + 0.25f - 0.03f},
      {"missing timestamps alone", with([](auto& c) { c.chunks_without_word_timestamps = 1; }), 16'000, 3,
       Mode::MissingWordTimestamps, 0.07f},
      {"missing timestamps with a recovery",
       with([](auto& c) {
         // A recovery turns missing timestamps into a recovered chunk and lowers the risk: 0.07 -
         // 0.03 = 0.04. Without anything to subtract from, three recoveries would give -0.09,
         // which is clamped to 0.
         c.chunks_without_word_timestamps = 1;
         c.finalization_recoveries = 1;
       }),
       16'000, 3, Mode::RetryRecoveredChunk, 0.04f},
      {"missing timestamps with a retry",
       with([](auto& c) {
         // A retry also counts as recovered but raises the risk by 0.08, giving 0.15.
         c.chunks_without_word_timestamps = 1;
         c.retry_chunks = 1;
       }),
       16'000, 3, Mode::RetryRecoveredChunk, 0.15f},
      {"3 recoveries alone", with([](auto& c) { c.finalization_recoveries = 3; }), 16'000, 3,
       Mode::RetryRecoveredChunk, 0.0f},
      {"an empty chunk alone", with([](auto& c) { c.empty_chunks = 1; }), 16'000, 3, Mode::BoundaryWordLoss, 0.18f},
      {"10 empty chunks", with([](auto& c) { c.empty_chunks = 10; }), 16'000, 3, Mode::BoundaryWordLoss, 1.0f},
      {"60 trimmed words", with([](auto& c) { c.trimmed_words_total = 60; }), 16'000, 3, Mode::OvertrimOverlap, 0.25f},
  };
  // One state serves all rows, so a row also depends on the previous session having been finished.
  // The id grows with each row and must be the one just started.
  ParakeetDiagnosticsState state(std::make_shared<testing::FakeClock>());
  std::uint64_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state.start_session(start_of(++id));
    auto done = state.finish_session(id, c.counters, c.samples, c.words);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->estimated_issue, c.issue) << observability::parakeet_failure_mode_json_name(done->estimated_issue);
    EXPECT_NEAR(done->quality_risk_score, c.risk, 1e-6);
    EXPECT_GE(done->quality_risk_score, 0.0f);
    EXPECT_LE(done->quality_risk_score, 1.0f);
  }
}

TEST(ParakeetDiagnostics, FinishingStoresTheCountsRedactsAndKeepsTheLastTwentySessions) {
  // The test keeps its own pointer to the clock it hands to the state, so it can move time between
  // calls.
  auto clock = std::make_shared<testing::FakeClock>();
  clock->set_system_time(Clock::SystemTime{} + std::chrono::milliseconds(1'700'000'000'123));
  ParakeetDiagnosticsState state(clock);

  state.start_session(start_of(1));
  EXPECT_EQ(state.snapshot().active_session->assembled_preview, "");
  // Starting again with the same id while the session is active replaces it; the new binding id
  // proves that the second record won.
  auto replaced = start_of(1);
  replaced.binding_id = "transcribe_with_post_process";
  state.start_session(replaced);
  ASSERT_EQ(state.snapshot().active_session->binding_id, "transcribe_with_post_process");

  observability::ChunkSessionCounters counters;
  counters.total_chunks = 4;
  counters.chunk_candidates_sent = 4;
  counters.retry_chunks = 1;
  clock->advance(std::chrono::milliseconds(500));
  // 48'000 samples are 3 seconds, and the ratio of 2.0 is 6 words divided by those 3 seconds, so
  // it grows with the number of words. The output word count comes from the last argument, as the
  // counters passed in leave it unset.
  auto done = state.finish_session(1, counters, 48'000, 6);
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->counters.total_chunks, 4u);
  EXPECT_EQ(done->counters.chunk_candidates_sent, 4u);
  EXPECT_EQ(done->counters.output_words, 6u);
  EXPECT_FLOAT_EQ(done->duration_secs, 3.0f);
  EXPECT_FLOAT_EQ(done->audio_to_word_ratio, 2.0f);
  EXPECT_EQ(done->assembled_preview, "[redacted]");
  // The start time ended in 123 ms and the clock moved on by 500, so the stamp is taken at the
  // finish, not the start.
  EXPECT_EQ(done->last_updated_ms, 1'700'000'000'623u);
  EXPECT_EQ(done->operation_id, std::optional<std::uint64_t>(41));
  // Finishing clears the active session, so a second finish with the same id finds nothing and
  // adds no duplicate.
  EXPECT_FALSE(state.finish_session(1, counters, 48'000, 6).has_value());
  EXPECT_FALSE(state.snapshot().active_session.has_value());

  // With session 1 already stored, these twenty make 21, one more than the list holds. The oldest
  // is dropped, which leaves 2 at the front and 21 at the back.
  for (std::uint64_t id = 2; id <= 21; ++id) {
    state.start_session(start_of(id));
    ASSERT_TRUE(state.finish_session(id, {}, 16'000, 2).has_value());
  }
  auto snapshot = state.snapshot();
  ASSERT_EQ(snapshot.recent_sessions.size(), MAX_RECENT_PARAKEET_SESSIONS);
  EXPECT_EQ(snapshot.recent_sessions.front().session_id, 2u);
  EXPECT_EQ(snapshot.recent_sessions.back().session_id, 21u);

  // Five seconds before the epoch would be a negative count of milliseconds. The stamp is unsigned
  // and must become 0, not wrap round to a huge number.
  clock->set_system_time(Clock::SystemTime{} - std::chrono::seconds(5));
  state.start_session(start_of(99));
  EXPECT_EQ(state.snapshot().active_session->last_updated_ms, 0u);
}

}  // namespace
}  // namespace brindlow::diagnostics
