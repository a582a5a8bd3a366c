#pragma once
// What the chunking tests share: audio made of constant stretches, a
// session over a telemetry log in a temporary folder whose records can be
// read back, and a scripted transcriber.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dictation/chunking.h"
#include "dictation/chunking_worker.h"
#include "observability/telemetry.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace brindlow::dictation::chunking::fixture {

inline std::size_t secs(double seconds) { return static_cast<std::size_t>(seconds * 16'000.0 + 0.5); }

// Appends `seconds` of a constant value.
inline void add(std::vector<float>& audio, double seconds, float value) {
  audio.insert(audio.end(), secs(seconds), value);
}

inline std::vector<float> constant(double seconds, float value) {
  std::vector<float> audio;
  add(audio, seconds, value);
  return audio;
}

constexpr float SPEECH = 0.1f;

struct SessionFixture {
  explicit SessionFixture(ChunkingProfile profile, bool is_parakeet_v3 = true)
      : clock(std::make_shared<testing::FakeClock>()),
        telemetry(observability::TranscriptionTelemetry::open(dir.path(), clock)),
        session(std::make_shared<ChunkSession>(profile, 1'000, is_parakeet_v3, telemetry, clock)) {}

  // Every telemetry record of one kind, in order.
  std::vector<nlohmann::json> records(std::string_view event) const {
    std::vector<nlohmann::json> out;
    std::ifstream in(dir / observability::TELEMETRY_FILE_NAME);
    for (std::string line; std::getline(in, line);) {
      auto record = nlohmann::json::parse(line, nullptr, false);
      if (!record.is_discarded() && record.value("event", "") == event) out.push_back(record);
    }
    return out;
  }

  std::vector<ChunkMessage> drain_channel() const {
    std::vector<ChunkMessage> out;
    while (auto item = session->channel->try_recv()) {
      if (*item) out.push_back(std::move(**item));
    }
    return out;
  }

  testing::TempDir dir;
  std::shared_ptr<testing::FakeClock> clock;
  std::shared_ptr<observability::TranscriptionTelemetry> telemetry;
  std::shared_ptr<ChunkSession> session;
};

// Runs `body` on its own thread and moves the fake clock on by `tick` each
// time the body sleeps on it, until the body returns: the sampler's ticks
// come from the test, never from the sampler itself.
inline void drive_ticks(testing::FakeClock& clock, std::chrono::milliseconds tick, const std::function<void()>& body) {
  std::atomic<bool> done{false};
  std::thread runner([&] {
    body();
    done = true;
  });
  while (!done) {
    if (clock.wait_for_blocked_sleepers(1, std::chrono::milliseconds(20))) clock.advance(tick);
  }
  runner.join();
}

inline speech::DecodedSegment segment(std::string text, float start_seconds) {
  speech::DecodedSegment s;
  s.text = std::move(text);
  s.start_seconds = start_seconds;
  s.end_seconds = start_seconds + 0.2f;
  return s;
}

inline speech::TranscriptionOutput text_output(std::string text) {
  speech::TranscriptionOutput out;
  out.text = std::move(text);
  return out;
}

inline speech::TranscriptionOutput timed_output(std::string text, std::vector<speech::DecodedSegment> segments) {
  speech::TranscriptionOutput out = text_output(std::move(text));
  out.segments = std::move(segments);
  return out;
}

// Answers from a function of the samples and remembers every call's length.
class ScriptedTranscriber final : public ChunkTranscriber {
 public:
  using Script = std::function<Result<speech::TranscriptionOutput>(const std::vector<float>&)>;
  explicit ScriptedTranscriber(Script script) : script_(std::move(script)) {}

  // Answers the queued outputs in order, then empty texts.
  static std::shared_ptr<ScriptedTranscriber> queue(std::vector<Result<speech::TranscriptionOutput>> answers) {
    auto pending = std::make_shared<std::deque<Result<speech::TranscriptionOutput>>>();
    for (auto& a : answers) pending->push_back(std::move(a));
    return std::make_shared<ScriptedTranscriber>([pending](const std::vector<float>&) {
      if (pending->empty()) return Result<speech::TranscriptionOutput>(text_output(""));
      auto next = std::move(pending->front());
      pending->pop_front();
      return next;
    });
  }

  Result<speech::TranscriptionOutput> transcribe(std::vector<float> samples) override {
    {
      std::lock_guard lock(mutex_);
      call_lengths_.push_back(samples.size());
    }
    return script_(samples);
  }

  std::vector<std::size_t> call_lengths() const {
    std::lock_guard lock(mutex_);
    return call_lengths_;
  }

 private:
  Script script_;
  mutable std::mutex mutex_;
  std::vector<std::size_t> call_lengths_;
};

}  // namespace brindlow::dictation::chunking::fixture
