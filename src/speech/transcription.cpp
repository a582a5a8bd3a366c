#include "speech/transcription.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

#include "common/debug_text.h"
#include "common/log_filter.h"
#include "common/log.h"
#include "common/unicode.h"
#include "parakeet/execution.h"
#include "parakeet/parakeet_tdt.h"
#include "settings/app_settings.h"

namespace brindlow::speech {

namespace {

// The timed unloads still running. The manager's end waits for them to have
// let go of the core: the last reference to it would otherwise drop on one
// of them, which then released the model while the process was already
// exiting and the runtime it belongs to was torn down under it.
class TimedUnloads {
 public:
  void enter() {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  void leave() {
    std::lock_guard lock(mutex_);
    if (--running_ == 0) none_left_.notify_all();
  }
  void wait_until_none() {
    std::unique_lock lock(mutex_);
    none_left_.wait(lock, [&] { return running_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable none_left_;
  std::size_t running_ = 0;
};

const logging::Logger LOG("brindlow_app_lib::managers::transcription");

using observability::TranscriptionLifecycleState;
namespace execution = speech::parakeet::execution;

constexpr execution::ExecutionProvider PROVIDER = execution::ExecutionProvider::Cpu;

// The hidden-mode and lock reads behind some log lines are made only when
// the log file keeps that level.
bool level_logged(logging::Level level) { return logging::file_accepts(level); }

std::string debug_stage(const std::optional<TranscriptionLifecycleState>& stage) {
  if (!stage) return "None";
  return "Some(" + std::string(observability::lifecycle_state_text(*stage)) + ")";
}

std::string variant_name(settings::ModelUnloadTimeout timeout) { return json::display_name(timeout); }

long long elapsed_ms(const Clock& clock, Clock::SteadyTime since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - since).count();
}

}  // namespace

std::string_view model_state_event_type_text(ModelStateEventType type) {
  switch (type) {
    case ModelStateEventType::LoadingStarted: return "loading_started";
    case ModelStateEventType::LoadingCompleted: return "loading_completed";
    case ModelStateEventType::LoadingFailed: return "loading_failed";
    case ModelStateEventType::Unloaded: return "unloaded";
  }
  return "unloaded";
}

shell::Json ModelStateEvent::to_json() const {
  auto text_or_null = [](const std::optional<std::string>& value) {
    return value ? shell::Json(*value) : shell::Json(nullptr);
  };
  shell::Json out = shell::Json::object();
  out["event_type"] = std::string(model_state_event_type_text(event_type));
  out["model_id"] = text_or_null(model_id);
  out["model_name"] = text_or_null(model_name);
  out["error"] = text_or_null(error);
  return out;
}

TranscriptionSettings transcription_settings_of(const settings::AppSettings& record) {
  TranscriptionSettings out;
  out.local_engine = record.transcription_engine_mode == settings::TranscriptionEngineMode::Local;
  out.selected_model = record.selected_model;
  out.model_unload_timeout = record.model_unload_timeout;
  out.selected_language = record.selected_language.empty() ? "en" : record.selected_language;
  out.translate_to_english = record.translate_to_english;
  out.custom_words = record.effective_custom_words();
  out.word_correction_threshold = record.word_correction_threshold;
  out.adaptive_vocabulary_enabled = record.adaptive_vocabulary_enabled;
  return out;
}

EngineLoader parakeet_engine_loader() {
  return [](const std::filesystem::path& folder, std::size_t threads,
            const std::optional<std::filesystem::path>& cache_dir) -> Result<Engine> {
    auto built = ParakeetTDT::from_folder(folder, threads, cache_dir);
    if (built.is_err()) return err(built.error().text());
    return std::make_unique<ParakeetTDT>(std::move(built).value());
  };
}

namespace {

// The allocator keeps what a process freed for its next allocations: a
// load of the full-size model left some 500 MiB of the runtime's copies of
// the model file free but resident beside the 605 MiB of weights (1.1 GiB
// anonymous, 605 MiB once trimmed), and an unload kept 180-500 MiB of the
// weights until the next dictation's idle give-back, if any came.
void trim_free_heap() {
#if defined(__GLIBC__)
  (void)::malloc_trim(0);
#endif
}

}  // namespace

TranscriptionEngineState::TranscriptionEngineState() = default;
TranscriptionEngineState::~TranscriptionEngineState() = default;

// Everything the copies of the manager share; the background threads hold
// it by shared pointer.
struct TranscriptionManager::Core : std::enable_shared_from_this<Core> {
  explicit Core(TranscriptionManagerDeps d) : deps(std::move(d)), clock(deps.clock ? deps.clock : Clock::real()) {
    if (!deps.load_engine) deps.load_engine = parakeet_engine_loader();
    if (!deps.decode) deps.decode = parakeet_engine_decoder();
    if (!deps.give_back_free_heap) deps.give_back_free_heap = trim_free_heap;
    if (!deps.language_identifier) deps.language_identifier = text::language::statistical_language_identifier();
  }

  TranscriptionManagerDeps deps;
  std::shared_ptr<Clock> clock;
  TranscriptionEngineState state;
  // Held for the whole of a load (see load_model); taken before any lock
  // of `state`.
  std::mutex load_mutex;
  // Requested at shutdown: wakes the idle watcher and every waiting timed
  // unload at once instead of after their 10 s.
  StopSignal stop;
  // Its own object, so that a thread can say it has ended after its last
  // use of the core.
  std::shared_ptr<TimedUnloads> timed_unloads = std::make_shared<TimedUnloads>();
  std::mutex watcher_handle_mutex;
  std::optional<std::thread> watcher_handle;
  std::mutex watcher_failure_mutex;
  std::optional<std::string> watcher_failure;
  // The main thread's last answer about the main window: 1 hidden, 0
  // visible, -1 not asked yet.
  mutable std::atomic<int> main_window_hidden{-1};

  // --- small reads -----------------------------------------------------------

  std::uint64_t now_ms() const {
    const auto since_epoch = clock->system_now().time_since_epoch();
    if (since_epoch.count() < 0) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
  }

  std::uint64_t idle_ms() const {
    const std::uint64_t now = now_ms();
    const std::uint64_t last = state.last_activity_ms.load();
    return now > last ? now - last : 0;
  }

  bool engine_loaded() const {
    std::lock_guard lock(state.engine_mutex);
    return state.engine != nullptr;
  }

  std::optional<std::string> current_model() const {
    std::lock_guard lock(state.engine_mutex);
    return state.current_model;
  }

  // The model is resident: in its slot, or out for a decode that puts it
  // back (a decode holds `is_inferring` until it has; a load, unload or
  // panic meanwhile changes what the slot names). Asking for it again then
  // loads nothing.
  bool holds_model(const std::string& id) const {
    std::lock_guard inferring(state.is_inferring_mutex);
    std::lock_guard lock(state.engine_mutex);
    return (state.engine || state.is_inferring) && state.current_model == id;
  }

  bool loading() const {
    std::lock_guard lock(state.is_loading_mutex);
    return state.is_loading;
  }

  TranscriptionSettings settings() const { return deps.read_settings(); }

  std::optional<CoordinatorSessionSnapshot> coordinator_snapshot() const {
    if (!deps.coordinator_snapshot) return std::nullopt;
    return deps.coordinator_snapshot();
  }

  bool recorder_is_recording() const { return deps.is_recording && deps.is_recording(); }

  void emit(ModelStateEvent event) const {
    if (!deps.app) return;
    (void)deps.app.emit(std::string(MODEL_STATE_CHANGED_EVENT), event.to_json());
  }

  void emit_failed(const std::string& id, const std::string& name, const std::string& error) const {
    emit({ModelStateEventType::LoadingFailed, id, name, error});
  }

  // The machine profile remembers which model is resident; without a
  // profile nothing is written, so the settings file stays untouched.
  // Recorded off the load's way: a settings write may wait seconds on the
  // keyring, and the first dictation after a load waits for the load. The
  // record is written only when it names another model than it holds.
  void write_active_runtime_model(const std::optional<std::string>& id) const {
    const auto& store = deps.model_manager->settings();
    if (!store) return;
    try {
      store->update_later([id](ModelSettings& current) {
        if (current.machine_profile && current.machine_profile->active_runtime_model_id != id) {
          current.machine_profile->active_runtime_model_id = id;
        }
      });
    } catch (const std::exception& e) {
      LOG.warn("[model-load] failed to record the active runtime model in the settings: {}", e.what());
    }
  }

  // --- main window -------------------------------------------------------------

  // hidden_mode only ever feeds log lines, so a worker never waits on the
  // main thread for it (a busy main loop would hold every request up to the
  // wait's bound): it reads the answer the main thread last published and
  // asks for a fresh one for next time.
  bool should_force_background_lean_unload() const {
    if (!deps.app) return true;
    if (deps.app->is_main_thread()) return publish_main_window_hidden();
    auto posted = deps.app.run_on_main_thread([weak = weak_from_this()] {
      if (auto core = weak.lock()) core->publish_main_window_hidden();
    });
    if (posted.is_err()) {
      LOG.debug("Falling back to aggressive unload because main window visibility could not be read: {}",
                posted.error());
      return true;
    }
    return main_window_hidden.load() != 0;  // not known yet counts as hidden
  }

  // On the main thread: asks the main window (missing counts as hidden) and
  // publishes the answer for the workers.
  bool publish_main_window_hidden() const {
    const bool hidden = [this] {
      auto window = deps.app.get_window(std::string(MAIN_WINDOW_LABEL));
      if (!window || window->label() != MAIN_WINDOW_LABEL) return true;
      auto visible = window->is_visible();
      if (visible.is_err()) {
        LOG.debug("Falling back to aggressive unload because main window visibility could not be read: {}",
                  visible.error());
        return true;
      }
      return !visible.value();
    }();
    main_window_hidden.store(hidden ? 1 : 0);
    return hidden;
  }

  // --- session activity --------------------------------------------------------

  bool is_transcription_session_active() const {
    const auto snapshot = coordinator_snapshot();
    const bool operation_active = snapshot && snapshot->active_operation_id.has_value();
    std::optional<TranscriptionLifecycleState> stage;
    if (snapshot) stage = snapshot->stage;
    if (operation_active) {
      const std::uint64_t idle = idle_ms();
      const bool recording = recorder_is_recording();
      if (idle <= STALE_SESSION_LIMIT_MS) {
        LOG.debug("[model-unload] session-active=true recording_active={} operation_active={} lifecycle_state={} "
                  "idle_ms={}",
                  recording, operation_active, debug_stage(stage), idle);
        return true;
      }
      // An operation that has not touched the engine for this long is a
      // marker the coordinator failed to clear; trusting it would pin the
      // model in memory for good.
      LOG.warn("[model-unload] ignoring stale transcription session marker recording_active={} operation_active={} "
               "lifecycle_state={} idle_ms={}",
               recording, operation_active, debug_stage(stage), idle);
      return false;
    }
    const bool recording = recorder_is_recording();
    if (recording) {
      LOG.warn("[model-unload] coordinator reported no active session but microphone is still recording; treating "
               "session as active as a safety fallback");
      return true;
    }
    LOG.debug("[model-unload] session-active=false recording_active={} operation_active={} lifecycle_state={}",
              recording, operation_active, debug_stage(stage));
    return false;
  }

  // --- loading -------------------------------------------------------------------

  Result<void> load_model(const std::string& id) {
    const auto started = clock->now();
    LOG.debug("Starting to load model: {}", id);
    // Two loads of one model at once would both find the slot without it
    // and build it twice; the second waits and finds the first one's.
    std::lock_guard one_load(load_mutex);

    if (holds_model(id)) {
      LOG.debug("Model {} is already loaded, skipping reload", id);
      return ok();
    }
    if (engine_loaded()) unload_model();

    emit({ModelStateEventType::LoadingStarted, id, std::nullopt, std::nullopt});

    const auto info = deps.model_manager->get_model_info(id);
    if (!info) return err("Model not found: " + id);
    if (!info->is_downloaded) {
      emit_failed(id, info->name, "Model not downloaded");
      return err("Model not downloaded");
    }
    auto folder = deps.model_manager->get_model_path(id);
    if (folder.is_err()) {
      // A background load's only report: nobody waits for its result.
      emit_failed(id, info->name, folder.error());
      return std::move(folder).take_error();
    }

    if (!names_one_cache_folder(id)) {
      std::string text = "Model id cannot name a cache folder: " + id;
      emit_failed(id, info->name, text);
      return err(std::move(text));
    }
    const std::optional<std::filesystem::path> cache_dir = session_cache_folder(deps.data_dir, id);

    const std::string provider(execution::provider_name(PROVIDER));
    LOG.info("Attempting to load Parakeet V3 '{}' with provider {}", id, provider);
    const unsigned processors =
        deps.logical_processors ? deps.logical_processors() : execution::usable_processors();
    const std::size_t threads = execution::recogniser_thread_count(processors);

    // A throwing loader is a failed load like any other, never a dead thread.
    Result<Engine> built = [&]() -> Result<Engine> {
      try {
        return deps.load_engine(*folder, threads, cache_dir);
      } catch (const std::exception& e) {
        return err(e.what());
      }
    }();
    if (built.is_err() || !built.value()) {
      const std::string why = built.is_err() ? built.error() : "the loader returned no recogniser";
      LOG.warn("Parakeet V3 provider {} failed for '{}': {}", provider, id, why);
      std::string text = "Failed to load Parakeet V3 model " + id + ": provider " + provider + " failed: " + why;
      emit_failed(id, info->name, text);
      return err(std::move(text));
    }
    LOG.info("Loaded Parakeet V3 '{}' with provider {}", id, provider);

    Engine replaced;
    {
      std::lock_guard lock(state.engine_mutex);
      replaced = std::exchange(state.engine, std::move(built).value());
      state.current_model = id;
      ++state.engine_generation;
    }
    replaced.reset();  // outside the lock: tearing sessions down takes a while
    // After the engine is in its slot: a stop waiting for this load does not
    // wait for the trim too.
    deps.give_back_free_heap();
    write_active_runtime_model(id);

    emit({ModelStateEventType::LoadingCompleted, id, info->name, std::nullopt});
    LOG.debug("Successfully loaded transcription model: {} (took {}ms)", id, elapsed_ms(*clock, started));
    return ok();
  }

  void initiate_model_load() {
    const TranscriptionSettings current = settings();
    const std::string id(unicode::trim_white_space(current.selected_model));
    if (!current.local_engine || id.empty()) {
      LOG.debug("[model-load] skipping background load: cloud transcription runtime");
      return;
    }
    std::lock_guard loading_lock(state.is_loading_mutex);
    if (state.is_loading) return;
    if (holds_model(id)) return;
    state.is_loading = true;
    try {
      std::thread([core = shared_from_this(), id] { core->run_background_load(id); }).detach();
    } catch (const std::system_error& e) {
      state.is_loading = false;
      state.loading_changed.notify_all();
      LOG.error("Failed to start background model load thread: {}", e.what());
    }
  }

  void run_background_load(const std::string& id) {
    LOG.info("[model-load] background load thread start model_id={} hidden_mode={}", id,
             should_force_background_lean_unload());
    Result<void> loaded = ok();
    try {
      loaded = load_model(id);
    } catch (const std::exception& e) {
      loaded = err(e.what());
    }
    if (loaded.is_err()) {
      LOG.error("Failed to load model: {}", loaded.error());
    } else {
      state.last_activity_ms.store(now_ms());
      state.activity_generation.fetch_add(1);
      const auto snapshot = coordinator_snapshot();
      const bool operation_active = snapshot && snapshot->active_operation_id.has_value();
      std::optional<TranscriptionLifecycleState> stage;
      if (snapshot) stage = snapshot->stage;
      LOG.info("[model-load] background load completed model_id={} operation_active={} lifecycle_state={} "
               "should_keep_loaded={}",
               id, operation_active, debug_stage(stage), operation_active);
      // A model loaded ahead of a dictation that never started must not
      // stay resident for good.
      if (!operation_active) maybe_unload_immediately("background load completed without active recording");
    }
    std::lock_guard lock(state.is_loading_mutex);
    state.is_loading = false;
    state.loading_changed.notify_all();
    LOG.info("[model-load] background load thread end model_id={}", id);
  }

  // --- unloading -----------------------------------------------------------------

  void unload_model() {
    const auto started = clock->now();
    const auto previous = current_model();
    if (level_logged(logging::Level::Info)) {
      const bool hidden = should_force_background_lean_unload();
      LOG.info("[model-unload] unload_model start previous_model_id={} hidden_mode={} loading={}",
               debug_option(previous), hidden, loading());
    }
    Engine dropped;
    {
      std::lock_guard lock(state.engine_mutex);
      dropped = std::move(state.engine);
      state.current_model.reset();
      ++state.engine_generation;
    }
    dropped.reset();
    deps.give_back_free_heap();
    write_active_runtime_model(std::nullopt);
    emit({ModelStateEventType::Unloaded, std::nullopt, std::nullopt, std::nullopt});
    LOG.info("[model-unload] unload_model complete previous_model_id={} took_ms={}", debug_option(previous),
             elapsed_ms(*clock, started));
  }

  void maybe_unload_immediately(const std::string& context) {
    const TranscriptionSettings current = settings();
    const bool hidden = should_force_background_lean_unload();
    const bool loaded = engine_loaded();
    const auto snapshot = coordinator_snapshot();
    const bool recording = recorder_is_recording();
    const std::uint64_t idle = idle_ms();
    std::optional<std::uint64_t> operation_id;
    std::optional<TranscriptionLifecycleState> stage;
    if (snapshot) {
      operation_id = snapshot->active_operation_id;
      stage = snapshot->stage;
    }
    const std::string setting = variant_name(current.model_unload_timeout);
    LOG.info("[model-unload] maybe_unload_immediately context={} loaded={} should_unload_now={} hidden_mode={} "
             "setting={} recording_active={} active_operation_id={} lifecycle_state={} idle_ms={}",
             context, engine_loaded(), loaded, hidden, setting, recording, debug_option(operation_id),
             debug_stage(stage), idle);
    if (!loaded) {
      LOG.debug("[model-unload] maybe_unload_immediately skipped context={} loaded={} hidden_mode={} setting={}",
                context, loaded, hidden, setting);
      return;
    }
    if (is_transcription_session_active()) {
      LOG.info("[model-unload] deferring unload after {} because a transcription session is still active", context);
      return;
    }
    state.last_activity_ms.store(now_ms());
    const std::uint64_t generation = state.activity_generation.fetch_add(1) + 1;
    LOG.info("[model-unload] keeping model warm for {}ms after {} before timed unload", KEEP_WARM_DELAY.count(),
             context);
    timed_unloads->enter();
    try {
      std::thread([core = shared_from_this(), tally = timed_unloads, context, generation]() mutable {
        core->run_timed_unload(context, generation);
        core.reset();
        tally->leave();
      }).detach();
    } catch (const std::system_error& e) {
      timed_unloads->leave();
      LOG.error("Failed to start timed unload thread: {}", e.what());
    }
  }

  void run_timed_unload(const std::string& context, std::uint64_t generation) {
    if (!clock->sleep_unless_stopped(KEEP_WARM_DELAY, stop)) return;
    const std::uint64_t current = state.activity_generation.load();
    if (current != generation) {
      LOG.debug("[model-unload] timed unload cancelled context={} generation={} current_generation={}", context,
                generation, current);
      return;
    }
    if (is_transcription_session_active()) {
      LOG.info("[model-unload] timed unload skipped after {} because a transcription session is still active",
               context);
      return;
    }
    if (!engine_loaded()) {
      LOG.debug("[model-unload] timed unload found model already unloaded after {}", context);
      return;
    }
    // The person's own timeout ("Never", or minutes) outlasts the window: the
    // idle watcher unloads once it has passed, so the next dictation within
    // it finds the model loaded instead of paying a full load.
    const settings::ModelUnloadTimeout timeout = settings().model_unload_timeout;
    const auto limit = settings::idle_limit_ms(timeout);
    if (!limit || *limit > static_cast<std::uint64_t>(KEEP_WARM_DELAY.count())) {
      LOG.info("[model-unload] timed unload left to the idle watcher after {} (setting={})", context,
                variant_name(timeout));
      return;
    }
    LOG.info("[model-unload] timed unload firing after {} (generation={})", context, generation);
    unload_model();
  }

  // --- idle watcher --------------------------------------------------------------

  void run_watcher() {
    while (!state.watcher_shutdown.load()) {
      if (!clock->sleep_unless_stopped(IDLE_WATCHER_PERIOD, stop) || state.watcher_shutdown.load()) break;
      watcher_tick();
    }
    LOG.debug("Idle watcher thread shutting down gracefully");
  }

  void watcher_tick() {
    const TranscriptionSettings current = settings();
    const std::uint64_t idle = idle_ms();
    const auto limit = settings::idle_limit_ms(current.model_unload_timeout);
    if (!limit) {
      LOG.debug("[model-unload] watcher skipped: unload timeout=Never");
      return;
    }
    if (level_logged(logging::Level::Debug)) {
      LOG.debug("[model-unload] watcher tick loaded={} loading={} hidden_mode={} idle_ms={} idle_limit_ms={} "
                "setting={}",
                engine_loaded(), loading(), should_force_background_lean_unload(), idle, *limit,
                variant_name(current.model_unload_timeout));
    }
    // The limit must be exceeded, not reached.
    if (idle <= *limit) return;
    if (is_transcription_session_active()) {
      LOG.debug("[model-unload] watcher skipped unload because a transcription session is still active");
      return;
    }
    if (!engine_loaded()) {
      LOG.debug("[model-unload] watcher wanted to unload but model was already not loaded");
      return;
    }
    LOG.info("[model-unload] watcher unloading model due to inactivity idle_ms={} idle_limit_ms={}", idle, *limit);
    const auto started = clock->now();
    unload_model();
    emit({ModelStateEventType::Unloaded, std::nullopt, std::nullopt, std::nullopt});
    LOG.info("[model-unload] watcher unloaded model due to inactivity (took {}ms)", elapsed_ms(*clock, started));
  }

  void run_watcher_guarded() {
    try {
      run_watcher();
    } catch (const std::exception& e) {
      std::lock_guard lock(watcher_failure_mutex);
      watcher_failure = e.what();
    } catch (...) {
      std::lock_guard lock(watcher_failure_mutex);
      watcher_failure = "unknown failure";
    }
  }
};

Result<std::shared_ptr<TranscriptionManager>> TranscriptionManager::create(TranscriptionManagerDeps deps) {
  if (!deps.model_manager) return err("TranscriptionManager needs the model manager");
  if (!deps.read_settings) return err("TranscriptionManager needs a settings reader");
  auto core = std::make_shared<Core>(std::move(deps));
  if (core->clock->system_now().time_since_epoch().count() < 0) return err("System clock is before Unix epoch");
  core->state.last_activity_ms.store(core->now_ms());
  (void)core->should_force_background_lean_unload();  // the first answer for the workers
  std::shared_ptr<TranscriptionManager> manager(new TranscriptionManager(core));
  try {
    std::lock_guard lock(core->watcher_handle_mutex);
    core->watcher_handle.emplace([core] { core->run_watcher_guarded(); });
  } catch (const std::system_error& e) {
    return err(std::string("Failed to start idle watcher thread: ") + e.what());
  }
  return manager;
}

TranscriptionManager::TranscriptionManager(std::shared_ptr<Core> core) : core_(std::move(core)) {}

TranscriptionManager::~TranscriptionManager() {
  LOG.debug("Shutting down TranscriptionManager");
  core_->state.watcher_shutdown.store(true);
  core_->stop.request_stop();
  // Woken by the stop, they end at once.
  core_->timed_unloads->wait_until_none();
  std::lock_guard lock(core_->watcher_handle_mutex);
  if (!core_->watcher_handle) return;
  std::thread watcher = std::move(*core_->watcher_handle);
  core_->watcher_handle.reset();
  if (watcher.joinable()) watcher.join();
  std::optional<std::string> failure;
  {
    std::lock_guard failure_lock(core_->watcher_failure_mutex);
    failure = core_->watcher_failure;
  }
  if (failure) {
    LOG.warn("Failed to join idle watcher thread: {}", *failure);
  } else {
    LOG.debug("Idle watcher thread joined successfully");
  }
}

Result<void> TranscriptionManager::load_model(std::string_view model_id) { return core_->load_model(std::string(model_id)); }
void TranscriptionManager::initiate_model_load() { core_->initiate_model_load(); }
std::optional<std::string> TranscriptionManager::get_current_model() const { return core_->current_model(); }

std::optional<std::string> TranscriptionManager::get_current_model_name() const {
  const auto id = core_->current_model();
  if (!id) return std::nullopt;
  const auto info = core_->deps.model_manager->get_model_info(*id);
  if (!info) return std::nullopt;
  return info->name;
}

std::uint64_t TranscriptionManager::now_ms() const { return core_->now_ms(); }
void TranscriptionManager::unload_model() { core_->unload_model(); }
void TranscriptionManager::maybe_unload_immediately(std::string_view context) {
  core_->maybe_unload_immediately(std::string(context));
}
bool TranscriptionManager::is_transcription_session_active() const { return core_->is_transcription_session_active(); }
std::optional<CoordinatorSessionSnapshot> TranscriptionManager::coordinator_session_snapshot() const {
  return core_->coordinator_snapshot();
}
bool TranscriptionManager::should_force_background_lean_unload() const {
  return core_->should_force_background_lean_unload();
}

void TranscriptionManager::release_inferring_slot() {
  std::lock_guard lock(core_->state.is_inferring_mutex);
  core_->state.is_inferring = false;
  core_->state.inferring_released.notify_all();
}

bool TranscriptionManager::is_engine_loaded() const { return core_->engine_loaded(); }
bool TranscriptionManager::is_loading() const { return core_->loading(); }

const TranscriptionManagerDeps& TranscriptionManager::deps() const { return core_->deps; }
Clock& TranscriptionManager::clock() const { return *core_->clock; }

TranscriptionEngineState& TranscriptionManager::state() { return core_->state; }
const TranscriptionEngineState& TranscriptionManager::state() const { return core_->state; }

}  // namespace brindlow::speech
