#pragma once
// The chunk worker of a chunked dictation: receives each chunk the sampler
// (and, at the stop, the final assembly) cut, transcribes it, removes the
// words of the repeated head by their timestamps, transcribes again with
// neighbouring audio a chunk whose language looks wrong, drops likely
// hallucinations, stores the chunk's text and refreshes the live preview.
//
// It ends on the end sentinel, on any message once the cancel flag is set,
// or when every sending end of the channel is gone; on leaving it closes the
// channel so that later sends fail instead of piling up.
//
// Thread-safety: one worker thread per session; the preview callback and
// the transcriber are called from it.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dictation/chunking.h"
#include "common/result.h"
#include "speech/transcription_request.h"

namespace brindlow::dictation::chunking {

// One transcription request of chunk audio (16 kHz mono).
class ChunkTranscriber {
 public:
  virtual ~ChunkTranscriber() = default;
  virtual Result<speech::TranscriptionOutput> transcribe(std::vector<float> samples) = 0;
};

struct ChunkWorkerDeps {
  std::shared_ptr<ChunkSession> session;
  std::shared_ptr<ChunkTranscriber> transcriber;
  std::shared_ptr<std::atomic<bool>> cancel_flag;  // may be null: never cancelled
  std::string selected_language;
  // Shows the texts so far (trimmed, joined, at most 240 characters); may be
  // empty.
  std::function<void(const std::string& preview)> emit_preview;
  // The transcription request's language drift test; empty: the manager's.
  std::function<bool(std::string_view text, std::string_view language)> has_language_drift;
};

void run_chunk_worker(const ChunkWorkerDeps& deps);

// The live preview of the stored results: trimmed texts, empty ones left
// out, by chunk index, joined with spaces and cut to 240 characters.
std::string chunk_preview(std::vector<ChunkResult> results);

}  // namespace brindlow::dictation::chunking
