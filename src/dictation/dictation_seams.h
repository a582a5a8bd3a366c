#pragma once
// What a dictation asks of parts of the application that are built and
// registered elsewhere. Each is looked up in the application state by its
// type when it is needed; when nothing is registered the step is skipped and
// the dictation goes on without it.
//
// Thread-safety: implementations may be called from the coordinator thread,
// the asynchronous runtime and the main thread at once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "context/app_context.h"
#include "diagnostics/parakeet_diagnostics.h"
#include "text/parakeet_text/recovery/decisions.h"
#include "settings/app_settings.h"
#include "shell/shell.h"
#include "shortcuts/recording_seam.h"

namespace brindlow::speech {
struct ModelInfo;
}

namespace brindlow::dictation {

// The settings and helpers a dictation reads; registered once by start-up.
struct DictationFacilities {
  std::function<settings::AppSettings()> read_settings;           // required
  std::function<void(const settings::AppSettings&)> write_settings;  // required
  // Reads, changes and writes the record as one step under the store's
  // transaction, for those that write back what they read (the toggles), so
  // that a change another thread makes meanwhile is kept. Unset:
  // read_settings, then write_settings.
  std::function<void(const std::function<void(settings::AppSettings&)>&)> update_settings;
  std::shared_ptr<Clock> clock = Clock::real();
  // Re-evaluates the start-up warm-up status with a reason text; may be empty.
  std::function<void(std::string_view reason)> refresh_warmup;
  // How the test action names the application in its log lines.
  std::string package_name = "brindlow";
  // The signed-in session's token for the cloud speech-to-text; an error
  // text when the store cannot be read, none when nobody is signed in.
  // Empty: nobody is signed in.
  std::function<Result<std::optional<std::string>>()> read_cloud_token;
};

// The registered facilities' clock, the real one when none is registered.
std::shared_ptr<Clock> dictation_clock(const shell::AppHandle& app);

// The shortcuts that exist only while a dictation records (cancel, pause
// and the post-processing action keys), and the cancel confirmation of the
// shortcut handler.
using shortcuts::RecordingShortcuts;

// The status-bar icon's dictation states.
class DictationTray {
 public:
  virtual ~DictationTray() = default;
  virtual void set_idle() = 0;
  virtual void set_recording() = 0;
  virtual void set_transcribing() = 0;
};

// The local language-model server, told that post-processing is coming.
// Must return at once.
class LocalModelServerPrewarm {
 public:
  virtual ~LocalModelServerPrewarm() = default;
  virtual void start_for_transcription() = 0;
};

// The application a dictation is for, kept per binding until its stop.
class ActiveContextStore {
 public:
  virtual ~ActiveContextStore() = default;
  virtual void set_active_context(const std::string& binding_id, const context::AppTranscriptionContext& context) = 0;
  virtual std::optional<context::AppTranscriptionContext> active_context(const std::string& binding_id) = 0;
  virtual void clear_active_context(const std::string& binding_id) = 0;
  virtual void set_last_transcription_context(const context::AppTranscriptionContext& context) = 0;
};

// Dictations on the note and meeting bindings go to their feature instead
// of being typed. Without one registered the text is typed. An error means
// the text was not stored: the stop fails the operation and keeps the words
// as an ordinary history entry.
class DictationSegmentSink {
 public:
  virtual ~DictationSegmentSink() = default;
  virtual Result<void> handle_note_segment(const shell::AppHandle& app, const std::string& text) = 0;
  virtual Result<void> handle_meeting_segment(const shell::AppHandle& app, const std::string& text) = 0;
};

// Dictations on the agent binding are questions for the language model.
// Without one registered the text is typed.
class AgentQuestionSink {
 public:
  virtual ~AgentQuestionSink() = default;
  // Answers the spoken question and ends the operation itself.
  virtual void ask_agent(const shell::AppHandle& app, std::uint64_t operation_id, const std::string& text) = 0;
};

// How the recognised text of a chunked session was put together.
struct ChunkAssemblySummary {
  std::string text;
  std::uint64_t total_chunks = 0;
  std::uint64_t failed_chunks = 0;
  // A Parakeet session's counts for its diagnostics record; none otherwise.
  std::optional<observability::ChunkSessionCounters> counters;
  // With the counters: what the English full-audio recovery decides on.
  text::parakeet_text::recovery::ChunkTailFigures tail;
  std::uint64_t assembled_word_count = 0;
};

// A running chunked session as the stop takes it over.
class ChunkedSessionHandle {
 public:
  virtual ~ChunkedSessionHandle() = default;
  virtual std::uint64_t session_id() const = 0;
  // Waits for the worker and joins the chunks; blocks.
  virtual ChunkAssemblySummary finalize(std::vector<float> samples) = 0;
};

// The spoken editing of selected text, started by the "command_mode" binding.
class CommandModeRunner {
 public:
  virtual ~CommandModeRunner() = default;
  virtual void start(const shell::AppHandle& app, const std::string& binding_id, const std::string& shortcut) = 0;
};

// The stop of a dictation: takes the recording of `binding_id` and carries
// it to its text. Called on the coordinator thread; must not block on the
// recognition itself.
class DictationStop {
 public:
  virtual ~DictationStop() = default;
  virtual void stop_transcription_action(const shell::AppHandle& app, const std::string& binding_id,
                                         bool post_process) = 0;
};

// The chunk sizes a chunked session cuts with, in samples at 16 kHz.
struct ChunkProfileSummary {
  std::uint64_t interval_samples = 0;
  std::uint64_t overlap_samples = 0;
};

// What the start hands the chunked session once the operation records.
struct ChunkedSessionStart {
  std::uint64_t operation_id = 0;
  std::uint64_t session_id = 0;  // wall-clock ms at set-up
  std::string binding_id;
  std::string model_id;
  std::string selected_language;
  bool is_parakeet_v3 = false;
  ChunkProfileSummary profile;
  Clock::SteadyTime session_instant{};
};

// Transcription while the user speaks. `profile_for` answers none when the
// model is better transcribed in one pass at the stop; `start_session`
// starts the sampler and the worker and keeps their handle where the stop
// and the cancel find it.
class ChunkedSessions {
 public:
  virtual ~ChunkedSessions() = default;
  virtual std::optional<ChunkProfileSummary> profile_for(const shell::AppHandle& app,
                                                         const std::optional<speech::ModelInfo>& entry,
                                                         std::string_view selected_language) = 0;
  virtual void start_session(const shell::AppHandle& app, const ChunkedSessionStart& start) = 0;
  // Stops the worker and drops the session's handle; nothing when none runs.
  // Writes the cancel's "[cancel] step 7..." lines itself.
  virtual void cancel_session() = 0;
  // The running session, taken out for the stop; null when none runs.
  virtual std::unique_ptr<ChunkedSessionHandle> take_session() = 0;
  // Removes the words of `next` that repeat the end of `assembled`.
  virtual std::string deduplicate_boundary_n(std::string_view assembled, std::string_view next,
                                             std::size_t max_words) = 0;
};

}  // namespace brindlow::dictation
