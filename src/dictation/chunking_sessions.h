#pragma once
// The application's chunked sessions: decides per dictation whether it is
// chunked, starts the sampler and worker threads, and keeps the running
// session's handle (the active chunking handle) and its worker's cancel flag
// where the stop and the cancel of the dictation find them.
//
// Registered once at start-up as the `ChunkedSessions` of the dictation.
// Thread-safety: every member may be called from any thread; the handle and
// the cancel flag each sit behind their own mutex, never held together.

#include <atomic>
#include <memory>
#include <mutex>

#include "dictation/chunking.h"
#include "dictation/dictation_seams.h"

namespace brindlow::dictation::chunking {

class AppChunkedSessions final : public ChunkedSessions {
 public:
  std::optional<ChunkProfileSummary> profile_for(const shell::AppHandle& app,
                                                 const std::optional<speech::ModelInfo>& entry,
                                                 std::string_view selected_language) override;
  void start_session(const shell::AppHandle& app, const ChunkedSessionStart& start) override;
  void cancel_session() override;
  std::unique_ptr<ChunkedSessionHandle> take_session() override;
  std::string deduplicate_boundary_n(std::string_view assembled, std::string_view next,
                                     std::size_t max_words) override;

  // A session is running (its handle is stored).
  bool has_session() const;

 private:
  mutable std::mutex handle_mutex_;
  std::unique_ptr<ChunkingHandle> handle_;
  std::mutex cancel_mutex_;
  std::shared_ptr<std::atomic<bool>> cancel_flag_;
};

}  // namespace brindlow::dictation::chunking
