/*
 * Checks how a profiler turns clock readings into step timings and how emit hands the profile on.
 * The tests advance a fake clock by hand, so the expected durations are exact. Steps are pushed
 * and result fields set first; emit then writes a log summary, sends a "pipeline-profile" event
 * through the app handle and, where a RuntimeObservabilityState is managed, stores the profile
 * there. The last tests cover the conversion from samples to milliseconds and the "paste-failed"
 * event.
 */
#include "observability/pipeline_profiler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

#include "shell/fake/fake_shell.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

namespace brindlow::observability {
namespace {

using namespace std::chrono_literals;
using shell::fake::FakeShell;

TEST(PipelineProfiler, StepsAreTimedFromTheProfilerStart) {
  auto clock = std::make_shared<brindlow::testing::FakeClock>();
  auto before_start = clock->now() - 30ms;
  PipelineProfiler profiler(clock, "transcribe", "single-shot");
  clock->advance(10ms);
  auto step_began = clock->now();
  clock->advance(25ms + 900us);  // fractions are truncated
  // The clock stands 35.9 ms after the start. The step began at 10 ms and so lasted 25.9 ms,
  // stored as 25; the value returned is the finish offset, 35, not the duration.
  EXPECT_EQ(profiler.push_step_since("stop_recording", step_began, "single-shot-path"), 35u);
  // A step pushed without a begin time gets duration 0 and starts and finishes at the current
  // offset.
  profiler.push_step("finalize_with_preview_rescue", "source=empty chars=0");
  // The duration still counts from the true begin: 30 ms before the start plus 35.9 ms gives 65.
  // With the start offset held at 0, a duration can therefore exceed finish minus start.
  EXPECT_EQ(profiler.push_step_since("late", before_start), 35u);

  EXPECT_EQ(profiler.steps, (std::vector<PipelineStepTiming>{
                                {"stop_recording", "single-shot-path", 25, 10, 35},
                                {"finalize_with_preview_rescue", "source=empty chars=0", 0, 35, 35},
                                // began before the profiler: the start saturates at 0
                                {"late", std::nullopt, 65, 0, 35},
                            }));
}

TEST(PipelineProfiler, EmitKeepsLogsAndPublishesTheProfile) {
  auto shell = std::make_shared<FakeShell>();
  shell::AppHandle app(shell);
  auto clock = std::make_shared<brindlow::testing::FakeClock>();
  auto state = std::make_shared<RuntimeObservabilityState>(clock);
  app.manage(state);
  brindlow::testing::LogCapture log;

  PipelineProfiler profiler(clock, "transcribe", "chunked", "parakeet-tdt-0.6b-v3-multilingual", "Parakeet V3");
  const std::pair<const char*, std::chrono::milliseconds> steps[] = {
      {"stop_recording", 12ms}, {"chunk_finalize_and_assemble", 640ms}, {"post_process", 15ms},
      {"paste_dispatch_wait", 3ms}, {"paste_execute", 85ms}};
  for (const auto& [name, length] : steps) {
    auto began = clock->now();
    clock->advance(length);
    profiler.push_step_since(name, began);
  }
  // The five steps add up to 12 + 640 + 15 + 3 + 85 = 755 ms; the remaining 1555 ms belong to no
  // step, so the total must come from the clock and not from a sum of steps.
  clock->advance(2310ms - 755ms);
  profiler.audio_duration_ms = audio_duration_ms_for_samples(48'000);
  profiler.transcription_chars = 42;
  profiler.mark_error("PASTE_FAILED");
  profiler.mark_error("TRANSCRIPTION_PARTIAL");  // replaces the earlier code
  profiler.emit(app);

  EXPECT_TRUE(log.contains(
      "Pipeline profile [chunked] model=Some(\"parakeet-tdt-0.6b-v3-multilingual\") total=2310ms "
      "steps=stop_recording=12ms, chunk_finalize_and_assemble=640ms, post_process=15ms, paste_dispatch_wait=3ms, "
      "paste_execute=85ms"));
  auto records = log.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().target, "brindlow_app_lib::runtime::runtime_observability");
  EXPECT_EQ(records.back().level, logging::Level::Info);

  auto events = shell->events_named("pipeline-profile");
  ASSERT_EQ(events.size(), 1u);
  const Json& payload = events[0].payload;
  EXPECT_EQ(payload["total_duration_ms"], 2310);
  EXPECT_EQ(payload["audio_duration_ms"], 3000);
  EXPECT_EQ(payload["completed"], false);
  EXPECT_EQ(payload["error_code"], "TRANSCRIPTION_PARTIAL");
  // The clock has not been advanced since emit, so reading it now gives the time of emission.
  EXPECT_EQ(payload["created_at_ms"], unix_millis(clock->system_now()));
  ASSERT_EQ(state->recent_pipeline_profiles().size(), 1u);
  EXPECT_EQ(to_json(state->recent_pipeline_profiles()[0]), payload);

  // The profiler is read, not consumed, by emit.
  profiler.push_step("paste_execute", "ok");
  EXPECT_EQ(profiler.steps.size(), 6u);
}

// No RuntimeObservabilityState is managed here, yet the event still goes out.
TEST(PipelineProfiler, ProfileWithoutStepsOrModel) {
  auto shell = std::make_shared<FakeShell>();
  brindlow::testing::LogCapture log;
  auto clock = std::make_shared<brindlow::testing::FakeClock>();
  PipelineProfiler(clock, "transcribe", "single-shot").emit(shell::AppHandle(shell));
  EXPECT_TRUE(log.contains("Pipeline profile [single-shot] model=None total=0ms steps="));
  // A contains check would also accept text after the equals sign; comparing the last six
  // characters shows that the step list is empty.
  EXPECT_EQ(log.messages().back().substr(log.messages().back().size() - 6), "steps=");
  EXPECT_EQ(shell->events_named("pipeline-profile").at(0).payload["steps"], Json::array());
}

// An output that keeps warnings and errors only, counting what reaches it.
class WarningsOnly final : public logging::Sink {
 public:
  void write(const logging::Record&) override { ++writes; }
  // Levels run from most to least severe, so "<= Warn" lets errors through and refuses Info.
  bool accepts(std::string_view, logging::Level level) const override { return level <= logging::Level::Warn; }
  std::atomic<int> writes{0};
};

TEST(PipelineProfiler, WithoutInfoLoggingTheSummaryIsNotBuiltButTheProfileIsPublished) {
  auto shell = std::make_shared<FakeShell>();
  shell::AppHandle app(shell);
  auto clock = std::make_shared<brindlow::testing::FakeClock>();
  auto state = std::make_shared<RuntimeObservabilityState>(clock);
  app.manage(state);
  // The installed sinks outlast this test, so they are saved here and put back before the checks
  // run.
  const auto previous = logging::installed_sinks();
  auto sink = std::make_shared<WarningsOnly>();
  logging::install_sinks({sink});

  PipelineProfiler profiler(clock, "transcribe", "single-shot");
  profiler.push_step("stop_recording");
  profiler.emit(app);
  logging::install_sinks(previous);

  EXPECT_EQ(sink->writes, 0);
  EXPECT_EQ(shell->events_named("pipeline-profile").size(), 1u);
  EXPECT_EQ(state->recent_pipeline_profiles().size(), 1u);
}

// One millisecond is 16 samples: 7 / 16 gives 0, 8 / 16 is exactly a half and gives 1, and 16'008
// / 16 = 1000.5 gives 1001 where rounding to even would give 1000. For MAX, adding 8 before
// dividing would wrap round to 7 and yield 0 instead of 2^60.
TEST(PipelineProfiler, AudioDurationRoundsHalfAwayFromZero) {
  constexpr auto MAX = std::numeric_limits<std::uint64_t>::max();  // exact: MAX / 16, rounded
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, 0}, {7, 0}, {8, 1}, {24, 2}, {16'000, 1000}, {16'007, 1000}, {16'008, 1001}, {MAX, 1'152'921'504'606'846'976}};
  for (const auto& [samples, ms] : cases) EXPECT_EQ(audio_duration_ms_for_samples(samples), ms) << samples;
}

TEST(PasteFailedEvent, CarriesTheReasonAndTheClipboardOutcome) {
  auto shell = std::make_shared<FakeShell>();
  // The caller supplies only the reason and the clipboard flag; "expected" is filled in by the
  // function, false for this reason.
  emit_paste_failed_event(shell::AppHandle(shell), "Failed to paste transcription: denied", false);
  auto events = shell->events_named("paste-failed");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, std::nullopt);
  EXPECT_EQ(events[0].payload.dump(),
            R"({"reason":"Failed to paste transcription: denied","copied_to_clipboard":false,"expected":false})");
}

}  // namespace
}  // namespace brindlow::observability
