#pragma once
// TranscriptionManager: keeps at most one Parakeet TDT recogniser resident.
// It loads a model folder into the engine slot (`load_model`, or in the
// background when a dictation starts with `initiate_model_load`), tells
// every window about each residency change ("model-state-changed"), and
// empties the slot again by policy: a 10 s keep-warm window after each
// dictation (`maybe_unload_immediately`), and an idle watcher thread that
// wakes every 10 s and unloads an engine idle longer than the user's unload
// timeout. Neither unloads while a dictation is live (the session-activity
// test); an operation marker idle for more than 30 s counts as stale.
//
// Files: optimised sessions are cached in
//   {data_dir}/cache/parakeet/{model id}
// and an id that would put "/" or ".." into that path is refused before
// anything is created.
//
// Ownership: the manager is created once and shared by reference counting
// (registered as shared state). Background threads (the idle watcher, the
// background load, the timed unloads) hold the shared state, never the
// manager; destroying the manager stops them: the watcher is joined, timed
// unloads still waiting give up, a running load finishes on its own.
//
// Thread-safety: every member function may be called from any thread except
// that `load_model` and `initiate_model_load`'s thread block on disk work and
// must not run on the main thread. Each mutex in `TranscriptionEngineState`
// guards only its own cell (the engine slot's one guards the recogniser, its
// model id and their generation). Lock order where two are held:
// `is_loading`, then `engine`; `is_inferring`, then `engine`. The
// settings are read and written, events emitted and the shell asked outside
// every lock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "speech/model.h"
#include "speech/transcription_request.h"
#include "text/language/language_id.h"
#include "observability/runtime_observability.h"
#include "settings/mod.h"
#include "shell/shell.h"

namespace brindlow::speech::parakeet::parakeet_tdt {
class ParakeetTDT;
}

namespace brindlow::settings {
struct AppSettings;
}

namespace brindlow::speech {

using ParakeetTDT = speech::parakeet::parakeet_tdt::ParakeetTDT;
using Engine = std::unique_ptr<ParakeetTDT>;

inline constexpr std::string_view MODEL_STATE_CHANGED_EVENT = "model-state-changed";
inline constexpr std::chrono::milliseconds KEEP_WARM_DELAY{10'000};
inline constexpr std::chrono::seconds IDLE_WATCHER_PERIOD{10};
inline constexpr std::uint64_t STALE_SESSION_LIMIT_MS = 30'000;
inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

enum class ModelStateEventType : std::uint8_t { LoadingStarted, LoadingCompleted, LoadingFailed, Unloaded };
// "loading_started", "loading_completed", "loading_failed", "unloaded".
std::string_view model_state_event_type_text(ModelStateEventType type);

// Payload of "model-state-changed".
struct ModelStateEvent {
  ModelStateEventType event_type = ModelStateEventType::Unloaded;
  std::optional<std::string> model_id;
  std::optional<std::string> model_name;
  std::optional<std::string> error;

  // {"event_type", "model_id", "model_name", "error"} in that order, absent
  // values as null.
  shell::Json to_json() const;
};

// What the manager reads of the settings, fresh at every use.
struct TranscriptionSettings {
  bool local_engine = false;   // the on-device engine, not the cloud one
  std::string selected_model;  // as stored; trimmed where it is used
  settings::ModelUnloadTimeout model_unload_timeout = settings::ModelUnloadTimeout::Min30;
  std::string selected_language = "en";
  bool translate_to_english = false;
  std::vector<std::string> custom_words;  // the effective list: own, then workspace
  double word_correction_threshold = 0.18;
  bool adaptive_vocabulary_enabled = false;
};
TranscriptionSettings transcription_settings_of(const settings::AppSettings& record);

// The request's session key terms, best first, at most 24: the settings'
// custom words, and with adaptive vocabulary on the voice profile's
// preferred terms (when a model is known), the learned terms of the
// context's scopes and of the session's scopes (when a model is known) and
// the session glossary, plus the names the application in focus shows.
// Stores that are not registered contribute nothing.
std::vector<std::string> request_key_terms(const shell::AppHandle& app, const TranscriptionSettings& settings,
                                           const std::optional<AppTranscriptionContext>& context,
                                           const std::optional<std::string>& model_id);

// The transcription coordinator's current operation, as far as the unload
// policies care.
struct CoordinatorSessionSnapshot {
  std::optional<std::uint64_t> active_operation_id;
  observability::TranscriptionLifecycleState stage = observability::TranscriptionLifecycleState::Idle;
};

// Builds a recogniser from a model folder with `threads` inference threads
// and the session cache folder (none: no cache). The error is the runtime
// error's text form.
using EngineLoader = std::function<Result<Engine>(const std::filesystem::path& folder, std::size_t threads,
                                                  const std::optional<std::filesystem::path>& cache_dir)>;
// The real loader: ParakeetTDT::from_folder.
EngineLoader parakeet_engine_loader();

struct TranscriptionManagerDeps {
  shell::AppHandle app;  // events, shared state, the main window
  std::shared_ptr<ModelManager> model_manager;
  // Required. A fresh copy of the settings the manager reads. The machine
  // profile is read and written through the model manager's settings store.
  std::function<TranscriptionSettings()> read_settings;
  std::filesystem::path data_dir;  // root of the session cache; empty: no cache
  std::shared_ptr<Clock> clock;    // the real clock when empty
  // The coordinator's operation; empty or none: no coordinator registered,
  // which counts as no active operation.
  std::function<std::optional<CoordinatorSessionSnapshot>()> coordinator_snapshot;
  // Whether the microphone is recording (the composition asks the recording
  // manager, which lives above this folder); empty: never.
  std::function<bool()> is_recording;
  // Logical processors the system reports (0: unknown); empty: those this
  // process may run on (execution::usable_processors).
  std::function<unsigned()> logical_processors;
  EngineLoader load_engine;  // empty: parakeet_engine_loader()
  EngineDecoder decode;      // empty: parakeet_engine_decoder()
  // Hands the heap's free pages back to the system, once a load has freed
  // what it read and copied on the way and once an unload has freed the
  // weights; empty: the allocator's trim (glibc's malloc_trim, nothing
  // elsewhere).
  std::function<void()> give_back_free_heap;
  // Folder of the speech traces; none: no trace files are written.
  std::optional<std::filesystem::path> log_dir;
  // Drift checks of the request; empty: the statistical identifier.
  std::shared_ptr<const text::language::LanguageIdentifier> language_identifier;
};

// The shared record every copy of the manager and its threads see; the
// transcription request takes the engine out of the slot while it decodes.
struct TranscriptionEngineState {
  TranscriptionEngineState();
  ~TranscriptionEngineState();

  // The engine slot: the recogniser, the id of its model and the slot's
  // generation change together under this one lock, so the two can never
  // name different models. The generation moves on every store, unload and
  // panic clear; a decode that took the engine out puts it back only while
  // the generation is still the one it took it at, and drops it otherwise
  // (a load, unload or delete landed meanwhile).
  mutable std::mutex engine_mutex;
  Engine engine;  // empty: nothing loaded, or a decode holds it
  std::optional<std::string> current_model;  // id of the model last stored in `engine`
  std::uint64_t engine_generation = 0;
  std::atomic<std::uint64_t> last_activity_ms{0};     // wall clock, ms since the Unix epoch
  std::atomic<std::uint64_t> activity_generation{0};  // moves on every new engine activity
  std::atomic<bool> watcher_shutdown{false};
  mutable std::mutex is_loading_mutex;
  bool is_loading = false;  // a background load runs
  std::condition_variable loading_changed;
  mutable std::mutex is_inferring_mutex;
  bool is_inferring = false;  // a transcription request holds the engine
  std::condition_variable inferring_released;
  std::atomic<std::uint64_t> consecutive_panics{0};
  std::atomic<std::uint64_t> panic_blocked_until_ms{0};  // 0: no back-off
};

class TranscriptionManager {
 public:
  // Starts the idle watcher thread. Errors: "Failed to start idle watcher
  // thread: {why}", or a message naming a missing dependency.
  static Result<std::shared_ptr<TranscriptionManager>> create(TranscriptionManagerDeps deps);
  ~TranscriptionManager();
  TranscriptionManager(const TranscriptionManager&) = delete;
  TranscriptionManager& operator=(const TranscriptionManager&) = delete;

  // Loads the model into the engine slot on the calling thread, unloading
  // another model first. Errors: "Model not found: {id}", "Model not
  // downloaded", the model manager's path errors, "Model id cannot name a
  // cache folder: {id}", "Failed to load Parakeet V3 model {id}: provider
  // cpu failed: {runtime error}".
  Result<void> load_model(std::string_view model_id);
  // Loads the selected model on a background thread when the local engine
  // is selected, nothing is loading and the model is not already resident.
  void initiate_model_load();

  std::optional<std::string> get_current_model() const;
  // The catalogue name of the current model; none without one or an entry.
  std::optional<std::string> get_current_model_name() const;
  // Wall clock in milliseconds since the Unix epoch (0 before it).
  std::uint64_t now_ms() const;

  // Empties the engine slot, clears the machine profile's active model and
  // emits "unloaded", also when nothing was loaded.
  void unload_model();
  // After a dictation: keeps a loaded engine warm for 10 s, then unloads it
  // unless activity moved the generation or a session is active by then.
  void maybe_unload_immediately(std::string_view context);
  bool is_transcription_session_active() const;
  std::optional<CoordinatorSessionSnapshot> coordinator_session_snapshot() const;
  // True unless the main window exists and is visible. On the main thread
  // it asks the window; elsewhere it never waits: it answers what the main
  // thread last found (hidden until it has answered once) and asks it to
  // look again.
  bool should_force_background_lean_unload() const;
  // Sets `is_inferring` false and wakes every waiter.
  void release_inferring_slot();

  // Turns one buffer of 16 kHz mono speech into final text through eight
  // timed "stt.*" stages. Blocks (waits for a running load and for another
  // request's decode, then decodes); never call it on the main thread. The
  // engine is out of its slot while it decodes. Errors: "Model is not
  // loaded for transcription.", "Transcription temporarily unavailable after
  // repeated engine errors. Please wait {s}s before retrying.", "Model failed
  // to load after auto-load attempt. Please check your model settings.",
  // "Parakeet V3 transcription failed: {error}", "Transcription engine
  // panicked: {message}. The model has been unloaded and will reload on next
  // attempt."
  Result<TranscriptionOutput> transcribe_detailed_request(std::vector<float> samples,
                                                          std::optional<AppTranscriptionContext> app_context);

  bool is_engine_loaded() const;
  bool is_loading() const;

  const TranscriptionManagerDeps& deps() const;
  Clock& clock() const;

  TranscriptionEngineState& state();
  const TranscriptionEngineState& state() const;

 private:
  struct Core;
  explicit TranscriptionManager(std::shared_ptr<Core> core);

  std::shared_ptr<Core> core_;
};

}  // namespace brindlow::speech
