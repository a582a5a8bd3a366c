#pragma once
// The pipeline a dictation's stop spawns, shared by its three files: the
// stop and the pipeline's frame (dictation_stop.cpp), recognition
// (dictation_recognition.cpp) and the finishing stage up to insertion and
// the history (dictation_finish.cpp). Only those files include it.
//
// A Pipeline is run once, on the blocking pool: up to its recognition on
// one thread, its finish, once the dictations before it are done, on
// another; never both at once. Nothing in it is shared with another thread
// except through the profiler (under its lock) and the application state.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictation/dictation_seams.h"
#include "common/clock.h"
#include "speech/transcription_request.h"
#include "observability/pipeline_profiler.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::speech {
class TranscriptionManager;
}  // namespace brindlow::speech
namespace brindlow::stores {
class HistoryManager;
struct TranscriptionToSave;
}  // namespace brindlow::stores
namespace brindlow::audio {
class AudioRecordingManager;
}
namespace brindlow::text {
struct ProcessedTranscription;
}

namespace brindlow::dictation {
class TranscriptionCoordinator;
}

namespace brindlow::dictation::stop_pipeline {

inline constexpr float SAMPLE_RATE = 16000.0f;

enum class FinalOutcome { Normal, NoSpeech, Partial };

// What recognition made of the recording (which stays the pipeline's).
struct FinalTranscription {
  speech::TranscriptionOutput output;
  std::optional<std::string> engine_label;
  std::uint64_t session_id = 0;
  std::uint64_t chunk_count = 1;
  std::uint64_t failed_chunks = 0;
  FinalOutcome outcome = FinalOutcome::Normal;
};

// Everything the pipeline task owns, captured when the stop spawns it.
struct StopJob {
  shell::AppHandle app;
  std::string binding_id;
  std::uint64_t operation_id = 0;
  bool post_process = false;
  std::optional<std::uint8_t> selected_action;
  std::optional<context::AppTranscriptionContext> app_context;
  settings::AppSettings settings;
  std::unique_ptr<ChunkedSessionHandle> chunking;
  std::shared_ptr<audio::AudioRecordingManager> recorder;
  std::shared_ptr<speech::TranscriptionManager> transcription;
  std::shared_ptr<stores::HistoryManager> history;
  std::shared_ptr<Clock> clock;
  // The press (or release) that stopped the dictation: the profile's start.
  Clock::SteadyTime pressed_at{};
  // Keeps the next dictation's text behind this one's until the pipeline
  // and its history save have let go of it.
  std::shared_ptr<void> order_hold;
};

// How long a pipeline waits for the dictations before its own to be pasted
// and saved before it goes on regardless.
inline constexpr std::chrono::seconds ORDER_WAIT_LIMIT{120};

// Unicode scalars of the text (invalid UTF-8 repaired first).
std::size_t char_count(std::string_view text);
// Runs of non-white-space.
std::size_t word_count(std::string_view text);
// Hides the recording overlay and sets the tray idle, unless a newer
// dictation than `operation_id` is under way (they are its own then).
void close_visibly(const shell::AppHandle& app, std::uint64_t operation_id);

class Pipeline : public std::enable_shared_from_this<Pipeline> {
 public:
  explicit Pipeline(StopJob job) : job_(std::move(job)) {}

  // Stops the recorder, recognises, and hands the finish on to run once
  // the dictations before this one are done; see dictation_stop.h. Made
  // through std::make_shared.
  void run();

 private:
  using Profiler = std::shared_ptr<observability::SharedPipelineProfiler>;
  // What both halves hold while they run or wait (dictation_stop.cpp).
  struct Frame;

  // The frame (dictation_stop.cpp).
  std::shared_ptr<TranscriptionCoordinator> coordinator() const;
  std::optional<std::string_view> device() const;
  void report(std::string_view code, std::string message, std::optional<std::string> model);
  void mark_error_and_emit(std::string_view code, bool zero_chars = false);
  void push_step_since(std::string_view step, Clock::SteadyTime since, std::optional<std::string> detail);
  void capture_failure(Clock::SteadyTime t_stop, const char* path_detail, bool chunked);
  settings::AppSettings read_settings() const;
  // The pipeline's own operation's close; found before the free function by
  // every member's unqualified call.
  void close_visibly(const shell::AppHandle& app) const;
  // A quit is under way: the text is kept in the history, not pasted.
  bool skip_paste_for_quit(const std::function<void()>& history_job, const std::string& text);

  // Recognition (dictation_recognition.cpp).
  struct OverrideInputs {
    std::optional<std::string> current_model;
  };
  std::string deduplicate(std::string_view assembled, std::string_view next, std::size_t max_words) const;
  void english_full_audio_recovery(ChunkAssemblySummary& assembly, const std::vector<float>& samples,
                                   std::uint64_t session_id);
  std::optional<FinalTranscription> chunked_route(const std::vector<float>& samples);
  std::optional<FinalTranscription> single_shot_route(const std::vector<float>& samples);
  static bool cloud_host_can_answer(const settings::AppSettings& current);
  void no_model_installed();
  bool local_fallback_ready(const settings::AppSettings& current);
  std::optional<std::string> apply_model_override(const OverrideInputs& in, const settings::AppSettings& current);
  void restore_model(const std::optional<std::string>& previous);
  std::optional<FinalTranscription> local_route(const std::vector<float>& samples, const settings::AppSettings& current,
                                                float audio_seconds, Clock::SteadyTime t_transcribe,
                                                std::optional<OverrideInputs> override_inputs);
  bool french_route(const std::vector<float>& samples, const std::string& language, float audio_seconds,
                    Clock::SteadyTime t_transcribe, speech::TranscriptionOutput& output);

  // Finishing (dictation_finish.cpp).
  struct Recovered {
    std::optional<std::string> preview;
    std::optional<std::string> drift_target;
  };
  Recovered final_recovery(FinalTranscription& result, float audio_seconds);
  void push_rescue_step(std::string detail);
  bool cancelled_by_user() const;
  void keep_unsettled_recording();
  void empty_report(const std::vector<float>& samples, bool zero_chars);
  bool auto_llm_should_trigger(std::string_view text) const;
  void finish(FinalTranscription result);
  stores::TranscriptionToSave history_record(const FinalTranscription& result, const std::string& text,
                                               const text::ProcessedTranscription* processed) const;
  std::function<void()> make_history_job(const FinalTranscription& result, const std::string& text,
                                         const text::ProcessedTranscription& processed, bool log_failure);
  static void spawn_history_save(const shell::AppHandle& app, std::shared_ptr<stores::HistoryManager> history,
                                 std::shared_ptr<const stores::TranscriptionToSave> save, bool log_failure,
                                 std::shared_ptr<void> order_hold);
  void save_history_now(const FinalTranscription& result, const std::string& text);
  bool route_segment(const FinalTranscription& result, const std::string& text);

  StopJob job_;
  Profiler profiler_;
  // The stopped recording (16 kHz mono), the pipeline's until the text or
  // the history took it over.
  std::vector<float> recording_;
  std::optional<std::string> recognised_;  // what recognition made of it
  bool settled_ = false;                   // inserted, stored or deliberately dropped
  // Nothing could transcribe it now: kept with its audio to transcribe later.
  bool keep_for_later_ = false;
  // The paste saves the learnt pauses once its attempt ended.
  bool pauses_handed_on_ = false;
};

}  // namespace brindlow::dictation::stop_pipeline
