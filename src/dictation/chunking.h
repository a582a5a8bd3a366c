#pragma once
// Chunked transcription while recording: the stateless rules (which
// dictations are chunked and with which sizes, the boundary de-duplication
// of neighbouring chunk texts) and the records one chunked session shares
// between its sampler thread, its worker thread and the final assembly.
//
// Ownership: a `ChunkSession` is shared by those three through shared
// pointers; the `ChunkingHandle` owns the threads and one sending end of the
// chunk channel. Dropping a handle detaches its threads; they end by
// themselves once recording stops and every sending end is gone.
//
// Thread-safety: the dispatch state, the results and the counters each have
// their own mutex, taken for short updates only and never two at a time;
// `pending_chunks` and `failed_chunks` are atomics. Sample counts are at
// 16 kHz mono.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/channel.h"
#include "common/clock.h"
#include "observability/parakeet_quality.h"

namespace brindlow::observability {
class TranscriptionTelemetry;
}
namespace brindlow::speech {
struct ModelInfo;
}
namespace brindlow::shell {
class AppHandle;
}

namespace brindlow::dictation::chunking {

inline constexpr std::uint64_t CHUNK_SAMPLE_RATE = 16'000;

struct ChunkingProfile {
  std::uint64_t interval_samples = 0;  // new samples after which a chunk is cut even without a pause
  std::uint64_t overlap_samples = 0;   // samples an interval cut repeats at the next chunk's head
  bool operator==(const ChunkingProfile&) const = default;
};

// What chunking reads of the voice profile for the dictation's model and
// language. `sessions_count` 0 counts as no statistics.
struct ChunkVoiceStats {
  std::uint32_t sessions_count = 0;
  float avg_words_per_minute = 0.0f;
  float avg_pause_ms = 0.0f;
};

// The profile for a model id (none: the model has no catalogue entry) and a
// selected language; none means the dictation is transcribed in one pass at
// the stop. `voice_stats` is asked once per adjustment that needs it.
std::optional<ChunkingProfile> chunking_profile_for(const std::optional<std::string_view>& model_id,
                                                    std::string_view language, bool adaptive_voice_profile_enabled,
                                                    const std::function<std::optional<ChunkVoiceStats>()>& voice_stats);

// The same over the application: reads the settings and the registered
// voice profile. `model` is the catalogue entry, or null.
std::optional<ChunkingProfile> chunking_profile_for_model(const shell::AppHandle& app, const speech::ModelInfo* model,
                                                          std::string_view language);

// The comparison key of one word: lower-cased, then stripped at both ends of
// everything neither alphabetic nor numeric. May be empty.
std::string boundary_word_key(std::string_view word);

// `next` without its first words when they repeat the last words of
// `previous` (at most `max_words`, the longest match wins). A match of one
// short function word removes nothing. Unchanged input comes back with its
// own spacing; a shortened one is re-joined with single spaces.
std::string deduplicate_boundary_n(std::string_view previous, std::string_view next, std::size_t max_words);

// Words as the chunking code counts them: runs of non-white-space.
std::size_t chunk_word_count(std::string_view text);

struct ChunkMessage {
  std::vector<float> samples;  // including the repeated head
  std::uint64_t chunk_idx = 0;
  float cutoff_secs = 0.0f;  // length of the repeated head
  bool is_final = false;     // only the tail the final assembly sends
};
// An empty item is the end sentinel.
using ChunkItem = std::optional<ChunkMessage>;
using ChunkChannel = Channel<ChunkItem>;

// One sending end of the chunk channel; the channel closes when the last
// copy is gone, which ends a worker left waiting.
class ChunkSender {
 public:
  explicit ChunkSender(std::shared_ptr<ChunkChannel> channel);
  // False when the worker is gone.
  bool send(ChunkItem item) const;

 private:
  struct Guard {
    explicit Guard(std::shared_ptr<ChunkChannel> c) : channel(std::move(c)) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { channel->close(); }
    std::shared_ptr<ChunkChannel> channel;
  };
  std::shared_ptr<Guard> guard_;
};

struct ChunkDispatchState {
  std::uint64_t dispatched_samples = 0;  // where the cuts have consumed the recording up to
  std::uint64_t next_chunk_idx = 0;
};

using observability::ChunkSessionCounters;

struct ChunkResult {
  std::uint64_t chunk_idx = 0;
  std::string text;
};

// What the sampler, the worker and the final assembly share.
struct ChunkSession {
  ChunkSession(ChunkingProfile profile_in, std::uint64_t session_id_in, bool is_parakeet_v3_in,
               std::shared_ptr<observability::TranscriptionTelemetry> telemetry_in, std::shared_ptr<Clock> clock_in);

  const ChunkingProfile profile;
  const std::uint64_t session_id;  // wall-clock ms when the session was set up
  const bool is_parakeet_v3;
  const std::shared_ptr<observability::TranscriptionTelemetry> telemetry;  // never null
  const std::shared_ptr<Clock> clock;                                // never null
  const std::shared_ptr<ChunkChannel> channel = std::make_shared<ChunkChannel>();

  std::mutex dispatch_mutex;
  ChunkDispatchState dispatch;
  std::mutex results_mutex;
  std::vector<ChunkResult> results;  // appended by the worker
  std::atomic<std::uint64_t> pending_chunks{0};  // sent and not yet finished by the worker
  std::atomic<std::uint64_t> failed_chunks{0};
  std::mutex counters_mutex;
  ChunkSessionCounters counters;
  // Wakes the sampler from its tick sleep once the recording has stopped,
  // so the final assembly does not wait out the rest of a tick.
  StopSignal sampler_wake;

  ChunkDispatchState read_dispatch();
  ChunkSessionCounters read_counters();
  template <class F>
  void update_counters(F&& change) {
    std::lock_guard lock(counters_mutex);
    change(counters);
  }
};

// One chunked dictation's threads and sending end. Not copyable; dropping it
// detaches the threads (they are not stopped).
class ChunkingHandle {
 public:
  ChunkingHandle(std::shared_ptr<ChunkSession> session, ChunkSender sender, std::thread sampler, std::thread worker);
  ~ChunkingHandle();
  ChunkingHandle(const ChunkingHandle&) = delete;
  ChunkingHandle& operator=(const ChunkingHandle&) = delete;

  const std::shared_ptr<ChunkSession>& session() const { return session_; }
  // The handle's own sending end, for the final assembly's tail; none once
  // dropped.
  const std::optional<ChunkSender>& sender() const { return sender_; }
  void join_sampler();
  void join_worker();
  // Gives up the handle's sending end (the sampler may still hold one).
  void drop_sender() { sender_.reset(); }

 private:
  std::shared_ptr<ChunkSession> session_;
  std::optional<ChunkSender> sender_;
  std::thread sampler_;
  std::thread worker_;
};

}  // namespace brindlow::dictation::chunking
