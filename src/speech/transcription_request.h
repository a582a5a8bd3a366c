#pragma once
// The records of the staged transcription request
// (`TranscriptionManager::transcribe_detailed_request`): what a caller hands
// in besides the samples, and what it gets back.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "speech/transcription_assessment.h"
#include "speech/transcription_confidence.h"
#include "parakeet/parakeet_tdt.h"
#include "context/app_context.h"
#include "context/app_context_category.h"
#include "observability/runtime_observability.h"
#include "shell/shell.h"

namespace brindlow::speech {

using context::AppTranscriptionContext;

struct TranscriptionOutput {
  std::string text;  // empty when nothing was recognised
  std::vector<observability::PipelineStepTiming> stage_timings;  // offsets from the request start
  std::optional<TranscriptionConfidencePayload> confidence_payload;
  // Absent for empty audio and when the sentence-mode fallback gave the text.
  std::optional<FirstPassAssessment> first_pass_assessment;
  std::optional<std::vector<DecodedSegment>> segments;  // one per recognised word
};

// One decode of the recogniser. The manager's default calls
// `transcribe_samples_with_config`; an exception thrown from here is treated
// as an engine panic.
using EngineDecoder = std::function<Result<speech::parakeet::parakeet_tdt::TranscriptionResult>(
    speech::parakeet::parakeet_tdt::ParakeetTDT& engine, std::vector<float> samples,
    speech::parakeet::parakeet_tdt::TimestampMode mode, bool blank_margin_flag)>;
EngineDecoder parakeet_engine_decoder();

// A duration in whole milliseconds, truncated; 0 when negative.
std::uint64_t whole_ms(std::chrono::steady_clock::duration d);

// Appends one stage record: the duration from `stage_start` to now, the end
// as an offset from `request_start`, the start as end - duration (floored at
// 0), all in whole milliseconds of the monotonic clock.
void push_timing(std::vector<observability::PipelineStepTiming>& timings, std::chrono::steady_clock::time_point now,
                 std::chrono::steady_clock::time_point request_start, std::chrono::steady_clock::time_point stage_start,
                 std::string step, std::optional<std::string> detail);

// Back-off after the n-th consecutive engine panic: 2, 4, 8, 16, 32, then 60 s.
std::uint64_t panic_backoff_seconds(std::uint64_t consecutive_panics);

}  // namespace brindlow::speech
