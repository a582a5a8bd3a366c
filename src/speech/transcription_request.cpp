/*
 * Small helpers for a staged request: the default decoder call, stage timings and the panic
 * back-off.
 */
#include "speech/transcription_request.h"

#include <algorithm>
#include <utility>

namespace brindlow::speech {
namespace {

namespace tdt = speech::parakeet::parakeet_tdt;
using SteadyTime = std::chrono::steady_clock::time_point;

}  // namespace

EngineDecoder parakeet_engine_decoder() {
  return [](tdt::ParakeetTDT& engine, std::vector<float> samples, tdt::TimestampMode mode,
            bool blank_margin_flag) -> Result<tdt::TranscriptionResult> {
    return engine.transcribe_samples_with_config(std::move(samples), mode, blank_margin_flag).into_result();
  };
}

std::uint64_t whole_ms(std::chrono::steady_clock::duration d) {
  if (d.count() < 0) return 0;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return static_cast<std::uint64_t>(ns / 1'000'000);
}

void push_timing(std::vector<observability::PipelineStepTiming>& timings, SteadyTime now, SteadyTime request_start,
                 SteadyTime stage_start, std::string step, std::optional<std::string> detail) {
  observability::PipelineStepTiming t;
  t.step = std::move(step);
  t.detail = std::move(detail);
  t.duration_ms = whole_ms(now - stage_start);
  t.finished_at_ms = whole_ms(now - request_start);
  // Both values are truncated separately, so the start can be 1 ms late: a stage from 10.6 to 30.2
  // ms has duration 19, end 30 and start 11.
  t.started_at_ms = t.finished_at_ms > t.duration_ms ? t.finished_at_ms - t.duration_ms : 0;
  timings.push_back(std::move(t));
}

std::uint64_t panic_backoff_seconds(std::uint64_t consecutive_panics) {
  // The cap keeps the shift small for a long run of panics; 6 already gives 64, which the next
  // line cuts to 60. A count of 0 gives 1 second.
  const std::uint64_t exponent = std::min<std::uint64_t>(consecutive_panics, 6);
  return std::min<std::uint64_t>(std::uint64_t{1} << exponent, 60);
}

}  // namespace brindlow::speech
