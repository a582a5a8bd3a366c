/*
 * Starts, stores, cancels and hands over the application's running chunked session. start_session
 * builds the shared session, a fresh cancel flag and two threads joined by the session's channel,
 * and stores their handle. After that the handle leaves in one of three ways: take_session moves
 * it to the stop, whose finalize runs the final assembly; cancel_session raises the flag and drops
 * it; or a newer session replaces it.
 */
#include "dictation/chunking_sessions.h"

#include "dictation/chunking_assembly.h"
#include "dictation/chunking_sampler.h"
#include "dictation/chunking_worker.h"
#include "dictation/dictation_preview.h"
#include "common/log.h"
#include "common/panic.h"
#include "audio/recording.h"
#include "speech/model.h"
#include "speech/transcription.h"
#include "context/app_context.h"
#include "observability/telemetry.h"

namespace brindlow::dictation::chunking {

namespace {

const logging::Logger LOG("brindlow_app_lib::actions::chunking");
const logging::Logger CANCEL_LOG("brindlow_app_lib::actions::cancel");

// Sends each request with the app context captured when the session started, so a change of the
// active app does not alter it in mid-dictation.
class ManagerChunkTranscriber final : public ChunkTranscriber {
 public:
  ManagerChunkTranscriber(std::shared_ptr<speech::TranscriptionManager> manager,
                          std::optional<context::AppTranscriptionContext> context)
      : manager_(std::move(manager)), context_(std::move(context)) {}
  Result<speech::TranscriptionOutput> transcribe(std::vector<float> samples) override {
    // Without a manager each chunk fails with this error, which the worker logs and counts, and
    // the session still runs to its end.
    if (!manager_) return err(std::string("Model is not loaded for transcription."));
    return manager_->transcribe_detailed_request(std::move(samples), context_);
  }

 private:
  std::shared_ptr<speech::TranscriptionManager> manager_;
  std::optional<context::AppTranscriptionContext> context_;
};

// Without a recorder the sampler has nothing to look at and ends at once.
class NoRecorderSource final : public ChunkRecordingSource {
 public:
  bool is_recording() override { return false; }
  Result<audio::RecordingView> snapshot() override { return err(std::string("Recorder not available")); }
};

// Gives no context when the settings cannot be read, the option is off or no context state is
// registered. start_session calls it once, before the worker thread exists.
std::optional<context::AppTranscriptionContext> request_context(const shell::AppHandle& app,
                                                                const std::string& binding_id) {
  auto facilities = app.try_state<DictationFacilities>();
  if (!facilities || !facilities->read_settings || !facilities->read_settings().app_context_enabled) return std::nullopt;
  auto contexts = app.try_state<context::ActiveAppContextState>();
  if (!contexts) return std::nullopt;
  return contexts->with([&](context::ActiveAppContextSnapshot& snapshot) {
    return snapshot.active_context_for_binding(binding_id);
  });
}

// Owns the handle that take_session moved out, so a cancel during finalize finds no handle to
// drop; the cancel flag stays stored and can still be raised.
class StoppingSession final : public ChunkedSessionHandle {
 public:
  explicit StoppingSession(std::unique_ptr<ChunkingHandle> handle) : handle_(std::move(handle)) {}
  std::uint64_t session_id() const override { return handle_->session()->session_id; }
  ChunkAssemblySummary finalize(std::vector<float> samples) override {
    ChunkAssemblyResult result = finalize_chunks(*handle_, std::move(samples));
    ChunkAssemblySummary summary;
    summary.text = std::move(result.text);
    summary.total_chunks = result.total_chunks;
    summary.failed_chunks = result.failed_chunks;
    summary.assembled_word_count = result.assembled_word_count;
    // Only a Parakeet session brings counters; for the others these summary fields keep their
    // defaults.
    if (result.has_counters) {
      const ChunkSessionCounters& c = result.counters;
      summary.counters = c;
      summary.tail = {c.final_chunk_samples, c.final_chunk_words, c.empty_background_chunks};
    }
    return summary;
  }

 private:
  std::unique_ptr<ChunkingHandle> handle_;
};

}  // namespace

std::optional<ChunkProfileSummary> AppChunkedSessions::profile_for(const shell::AppHandle& app,
                                                                   const std::optional<speech::ModelInfo>& entry,
                                                                   std::string_view selected_language) {
  auto profile = chunking_profile_for_model(app, entry ? &*entry : nullptr, selected_language);
  if (!profile) return std::nullopt;
  return ChunkProfileSummary{profile->interval_samples, profile->overlap_samples};
}

void AppChunkedSessions::start_session(const shell::AppHandle& app, const ChunkedSessionStart& start) {
  auto facilities = app.try_state<DictationFacilities>();
  std::shared_ptr<Clock> clock = facilities && facilities->clock ? facilities->clock : Clock::real();
  auto session = std::make_shared<ChunkSession>(
      ChunkingProfile{start.profile.interval_samples, start.profile.overlap_samples}, start.session_id,
      start.is_parakeet_v3, app.try_state<observability::TranscriptionTelemetry>(), clock);
  // Each session has a flag of its own. A worker from an earlier session holds its flag through a
  // shared pointer, so replacing the stored one neither cancels that worker nor ties it to the new
  // session.
  auto cancel_flag = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(cancel_mutex_);
    cancel_flag_ = cancel_flag;
  }

  ChunkWorkerDeps deps;
  deps.session = session;
  deps.transcriber = std::make_shared<ManagerChunkTranscriber>(app.try_state<speech::TranscriptionManager>(),
                                                               request_context(app, start.binding_id));
  deps.cancel_flag = cancel_flag;
  deps.selected_language = start.selected_language;
  // Captures copies of app and the operation id, since the worker calls this after start_session
  // has returned.
  deps.emit_preview = [app, op = start.operation_id](const std::string& preview) {
    emit_transcription_preview(app, op, "recording", preview);
  };

  std::shared_ptr<ChunkRecordingSource> source;
  if (auto recorder = app.try_state<audio::AudioRecordingManager>()) {
    source = recorder_chunk_source(std::move(recorder));
  } else {
    source = std::make_shared<NoRecorderSource>();
  }

  ChunkSender sender(session->channel);
  std::thread worker;
  std::thread sampler;
  try {
    // Both lambdas capture by value, so the threads hold their own shares of the session and do
    // not depend on the locals here.
    worker = std::thread([deps] { run_catching_panic([&] { run_chunk_worker(deps); }); });
    sampler = std::thread([session, sender, source, instant = start.session_instant] {
      run_catching_panic([&] {
        ChunkSampler body(session, sender, instant);
        run_chunk_sampler(body, *source, *session->clock, session->session_id, session->sampler_wake);
      });
    });
  } catch (const std::system_error& e) {
    // Without both threads the dictation is transcribed in one pass at the
    // stop; a started worker ends once the channel closes.
    LOG.warn("Chunked session not started: {}", e.what());
    // Destroying a joinable std::thread would end the program. Detaching is possible because the
    // worker runs on its own copy of deps.
    if (worker.joinable()) worker.detach();
    session->channel->close();
    return;
  }
  auto handle = std::make_unique<ChunkingHandle>(session, std::move(sender), std::move(sampler), std::move(worker));
  // Declared outside the lock, so a replaced handle is destroyed with handle_mutex_ already free.
  std::unique_ptr<ChunkingHandle> previous;
  {
    std::lock_guard lock(handle_mutex_);
    previous = std::move(handle_);
    handle_ = std::move(handle);
  }
}

void AppChunkedSessions::cancel_session() {
  CANCEL_LOG.info("[cancel] step 7a: found ActiveWorkerCancelFlag, locking...");
  {
    std::lock_guard lock(cancel_mutex_);
    if (cancel_flag_) {
      CANCEL_LOG.info("[cancel] step 7b: setting cancel_flag");
      // Raised before the handle is dropped, so whatever the worker receives afterwards finds it
      // set. The worker reads the flag between chunks; a transcription under way is not cut short
      // by it.
      cancel_flag_->store(true);
      cancel_flag_.reset();
      CANCEL_LOG.info("[cancel] step 7c: cancel_flag set and cleared from state");
    } else {
      CANCEL_LOG.info("[cancel] step 7b: no active worker flag (no chunking session)");
    }
  }
  std::unique_ptr<ChunkingHandle> dropped;
  {
    std::lock_guard lock(handle_mutex_);
    dropped = std::move(handle_);
  }
  if (dropped) CANCEL_LOG.info("[cancel] step 7d: dropping ActiveChunkingHandle");
}

std::unique_ptr<ChunkedSessionHandle> AppChunkedSessions::take_session() {
  std::unique_ptr<ChunkingHandle> handle;
  {
    std::lock_guard lock(handle_mutex_);
    // Moving the handle out leaves one owner for the end of the session: a second call finds
    // nothing and returns null.
    handle = std::move(handle_);
  }
  if (!handle) return nullptr;
  return std::make_unique<StoppingSession>(std::move(handle));
}

std::string AppChunkedSessions::deduplicate_boundary_n(std::string_view assembled, std::string_view next,
                                                       std::size_t max_words) {
  // The qualifier is needed: without it the name would find this member and call itself.
  return chunking::deduplicate_boundary_n(assembled, next, max_words);
}

bool AppChunkedSessions::has_session() const {
  std::lock_guard lock(handle_mutex_);
  return handle_ != nullptr;
}

}  // namespace brindlow::dictation::chunking
