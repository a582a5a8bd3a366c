/*
 * Answers the dictation code's chunk calls with a summary fixed at construction, so neither the
 * audio nor the settings influence the assembled result.
 */
#pragma once
// A chunked session whose assembly the test decides. Register it before
// start-up, whose own chunked sessions would be kept otherwise.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "dictation/dictation_seams.h"

namespace brindlow::dictation {

class ScriptedChunks final : public ChunkedSessions {
 public:
  explicit ScriptedChunks(ChunkAssemblySummary summary) : summary_(std::move(summary)) {}
  std::optional<ChunkProfileSummary> profile_for(const shell::AppHandle&, const std::optional<speech::ModelInfo>&,
                                                 std::string_view) override {
    return std::nullopt;
  }
  void start_session(const shell::AppHandle&, const ChunkedSessionStart&) override {}
  void cancel_session() override {}
  // Returns a handle even when no session was started. Each handle owns a copy of the summary, so
  // it does not depend on this object's lifetime and repeated calls yield the same result.
  std::unique_ptr<ChunkedSessionHandle> take_session() override {
    class Handle final : public ChunkedSessionHandle {
     public:
      explicit Handle(ChunkAssemblySummary s) : s_(std::move(s)) {}
      std::uint64_t session_id() const override { return 77; }
      ChunkAssemblySummary finalize(std::vector<float>) override { return s_; }

     private:
      ChunkAssemblySummary s_;
    };
    return std::make_unique<Handle>(summary_);
  }
  // Returns the next chunk unchanged, so an overlap at a boundary stays visible in the text.
  std::string deduplicate_boundary_n(std::string_view, std::string_view next, std::size_t) override {
    return std::string(next);
  }

 private:
  ChunkAssemblySummary summary_;
};

}  // namespace brindlow::dictation
