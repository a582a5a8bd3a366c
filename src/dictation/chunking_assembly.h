#pragma once
// The final assembly of a chunked dictation, run once after the recorder
// stopped: waits for the sampler, sends the audio no chunk covered yet as
// the final chunk, ends the worker, puts the chunk texts together in order
// without the words repeated across chunk boundaries, and closes the
// session in the telemetry log.
//
// Blocks on thread joins and on the worker's last transcription: never call
// it on the event loop thread.

#include <cstdint>
#include <string>
#include <vector>

#include "dictation/chunking.h"

namespace brindlow::dictation::chunking {

inline constexpr std::uint64_t MIN_TAIL_SAMPLES = 8'000;  // 0.5 s

struct ChunkAssemblyResult {
  std::string text;
  std::vector<float> samples;  // the recording, handed back unchanged
  std::uint64_t total_chunks = 0;   // stored chunk results
  std::uint64_t failed_chunks = 0;  // chunks whose transcription failed
  bool has_counters = false;        // a Parakeet V3 session: `counters` is meaningful
  ChunkSessionCounters counters;
  std::uint64_t assembled_word_count = 0;
};

// The texts of `results` (any order) in one text. `telemetry` may be null.
std::string assemble_chunk_texts(std::vector<ChunkResult> results, bool is_parakeet_v3,
                                 observability::TranscriptionTelemetry* telemetry, std::uint64_t session_id);

ChunkAssemblyResult finalize_chunks(ChunkingHandle& handle, std::vector<float> recording);

}  // namespace brindlow::dictation::chunking
