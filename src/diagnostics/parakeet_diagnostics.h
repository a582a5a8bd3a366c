#pragma once
// The speech-model diagnostics state: one `ParakeetSessionDiagnostics`
// record per chunked Parakeet dictation, opened when the dictation starts,
// closed with its derived values (estimated issue, quality risk score) when
// it stops, and kept among the last 20 finished sessions for the runtime
// diagnostics and the support export. Nothing is persisted.
//
// Times: `last_updated_ms` is wall-clock milliseconds since the Unix epoch
// from the injected clock (0 for a clock before the epoch).
//
// Thread-safety: every member may be called from any thread. One mutex
// guards both collections and is held only for the map or queue operation
// and the copies; no other lock is taken while it is held. A holder that
// threw leaves the state consistent (every change is a single container
// operation), so later callers simply go on.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/clock.h"
#include "observability/parakeet_quality.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::diagnostics {

inline constexpr std::size_t MAX_RECENT_PARAKEET_SESSIONS = 20;
inline constexpr float PARAKEET_SAMPLE_RATE_HZ = 16000.0f;

// What the start of a chunked dictation knows.
struct ParakeetSessionStart {
  std::optional<std::uint64_t> operation_id;
  std::string binding_id;
  std::string model_id;
  std::string provider;
  std::string selected_language;
  std::string recording_mode;
  std::optional<std::string> model_name;
  std::optional<std::string> device_name;
  std::uint64_t session_id = 0;
  std::uint64_t chunk_interval_samples = 0;
  std::uint64_t chunk_overlap_samples = 0;
};

struct ParakeetDiagnosticsSnapshot {
  std::optional<observability::ParakeetSessionDiagnostics> active_session;
  std::vector<observability::ParakeetSessionDiagnostics> recent_sessions;  // oldest first
};

// The first rule that holds, in the fixed order: final-chunk hallucination,
// retry-recovered chunk (missing timestamps with a retry or recovery),
// missing word timestamps, retry-recovered chunk (recovery alone), overtrim,
// underchunking, low audio density, boundary word loss, healthy.
observability::ParakeetFailureMode estimate_parakeet_issue(const observability::ParakeetSessionDiagnostics& record);
// The weighted counts of the record, clamped to [0, 1].
float parakeet_quality_risk_score(const observability::ParakeetSessionDiagnostics& record);

class ParakeetDiagnosticsState {
 public:
  explicit ParakeetDiagnosticsState(std::shared_ptr<Clock> clock = nullptr);

  // Opens the record of `start.session_id`; a record open under that id is
  // replaced and its counts are lost.
  void start_session(const ParakeetSessionStart& start);

  // Closes the session: stores the counts the record shows (its
  // output_words is `output_words`, the assembled text's, not the worker's
  // own count), derives duration, ratio, issue and risk, redacts the preview
  // and keeps a copy among the recent sessions. None when no session with
  // that id is open.
  std::optional<observability::ParakeetSessionDiagnostics> finish_session(std::uint64_t session_id,
                                                           const observability::ChunkSessionCounters& counters,
                                                           std::uint64_t recorded_samples,
                                                           std::uint64_t output_words);

  // One open record (when several are open, whichever the map yields last)
  // and every finished one, oldest first.
  ParakeetDiagnosticsSnapshot snapshot() const;

 private:
  std::uint64_t now_ms() const;

  std::shared_ptr<Clock> clock_;
  mutable std::mutex mutex_;
  std::deque<observability::ParakeetSessionDiagnostics> recent_sessions_;
  std::unordered_map<std::uint64_t, observability::ParakeetSessionDiagnostics> active_sessions_;
};

// Descriptions for the front-end catalogue.
const catalogue::NamedType& parakeet_diagnostics_snapshot_type();

}  // namespace brindlow::diagnostics
