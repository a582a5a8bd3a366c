#include "app/setup.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <chrono>
#include <mutex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "os/desktop_session.h"
#include "dictation/agent_question.h"
#include "dictation/chunking_sessions.h"
#include "dictation/command_mode.h"
#include "dictation/post_processing.h"
#include "dictation/dictation_seams.h"
#include "dictation/dictation_stop.h"
#include "dictation/dictation_segments.h"
#include "dictation/shortcut_actions.h"
#include "dictation/signal_input.h"
#include "dictation/transcription_coordinator.h"
#include "commands/learning/corrections.h"
#include "common/debug_text.h"
#include "common/log.h"
#include "common/store_file.h"
#include "app/dictation_links.h"
#include "commands/report_clock.h"
#include "app/launch.h"
#include "app/launcher_path.h"
#include "startup/launch_state.h"
#include "commands/local_servers/server.h"
#include "app/main_window.h"
#include "speech/model_engine_control.h"
#include "app/shortcut_links.h"
#include "startup/startup_warmup.h"
#include "audio/audio_settings_access.h"
#include "audio/recording.h"
#include "stores/history.h"
#include "stores/history_settings_access.h"
#include "stores/meetings.h"
#include "speech/model.h"
#include "speech/model_settings_access.h"
#include "stores/notes.h"
#include "speech/transcription.h"
#include "insertion/facilities.h"
#include "audio/media_control.h"
#include "windows/overlay.h"
#include "audio/sounds.h"
#include "text/correction_tracker.h"
#include "text/replacement_dictionary.h"
#include "settings/committed_read.h"
#include "context/app_context.h"
#include "diagnostics/parakeet_diagnostics.h"
#include "observability/runtime_observability.h"
#include "text/vocabulary/session_glossary.h"
#include "observability/telemetry.h"
#include "text/vocabulary/voice_profile.h"
#include "text/vocabulary/vocabulary_store.h"
#include "security/legacy_secret_purge.h"
#include "tray/tray.h"

namespace brindlow::app {

namespace {

const logging::Logger LOG("brindlow_app_lib");

class Stopwatch {
 public:
  explicit Stopwatch(const Clock& clock) : clock_(clock), start_(clock.now()) {}
  long long elapsed_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - start_).count();
  }

 private:
  const Clock& clock_;
  Clock::SteadyTime start_;
};

// Something that lost nothing but that the person has to hear about goes
// to the page as "runtime-error" without an operation, so no dictation in
// progress changes stage because of it.
void tell_the_page(const shell::AppHandle& app, std::string_view code, const std::string& message) {
  auto observability = app.try_state<observability::RuntimeObservabilityState>();
  const auto& clock = observability ? observability->clock() : Clock::real();
  const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock->system_now().time_since_epoch());
  observability::RuntimeErrorEvent event{std::string(code), observability::RuntimeErrorStage::System, message, true,
                                   std::nullopt,      std::nullopt,
                                   std::nullopt,      static_cast<std::uint64_t>(std::max<long long>(0, now_ms.count()))};
  if (observability) observability->push_error(event);
  observability::emit_quietly(app, "runtime-error", observability::to_json(event));
}

// The stores open before the page exists, and some (the dictionary) finish
// loading after it: what they have to say is said at each report that a
// page is ready, so a reloaded page says it again, and at once when a page
// has already reported.
class StartupNotices {
 public:
  void add(const shell::AppHandle& app, std::string code, std::string message) {
    bool ready = false;
    {
      std::lock_guard lock(mutex_);
      said_.emplace_back(code, message);
      ready = page_ready_;
    }
    if (ready) tell_the_page(app, code, message);
  }
  void page_ready(const shell::AppHandle& app) {
    std::vector<std::pair<std::string, std::string>> said;
    {
      std::lock_guard lock(mutex_);
      page_ready_ = true;
      said = said_;
    }
    for (const auto& [code, message] : said) tell_the_page(app, code, message);
  }
  // What no longer holds is not said again.
  void withdraw(std::string_view code) {
    std::lock_guard lock(mutex_);
    std::erase_if(said_, [&](const auto& notice) { return notice.first == code; });
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> said_;
  bool page_ready_ = false;
};

std::shared_ptr<StartupNotices> startup_notices(const shell::AppHandle& app) {
  if (auto notices = app.try_state<StartupNotices>()) return notices;
  auto notices = std::make_shared<StartupNotices>();
  app.manage<StartupNotices>(notices);
  app.listen("desktop-ui-ready", [app, notices](const shell::FrontendEvent&) { notices->page_ready(app); });
  return notices;
}

void tell_the_page_when_ready(const shell::AppHandle& app, std::string code, std::string message) {
  LOG.warn("[startup] {}", message);
  startup_notices(app)->add(app, std::move(code), std::move(message));
}

// Tells the page that what a "runtime-error" of `code` said no longer holds,
// so its message goes, and a page loaded later does not hear it again.
void withdraw_from_the_page(const shell::AppHandle& app, std::string_view code) {
  startup_notices(app)->withdraw(code);
  shell::Json payload = shell::Json::object();
  payload["code"] = std::string(code);
  observability::emit_quietly(app, std::string(observability::RUNTIME_ERROR_WITHDRAWN_EVENT), payload);
}

// While the keyring or the disk keeps the settings from being checked or
// saved, the page and the tray's hover text say so and what to do; once that
// ends, what was said is withdrawn and the page hears that the stored
// settings are back.
void tell_the_page_of_settings_keeping(const shell::AppHandle& app, const SetupEnvironment& env) {
  if (!env.settings_store) return;
  // The listener is called under the store's record lock, one change at a
  // time: what it said last needs no lock of its own.
  auto said = std::make_shared<settings::SettingsKeeping>(settings::SettingsKeeping::Saved);
  env.settings_store->on_keeping_changed([app, data_dir = env.paths.data_dir, said](settings::SettingsKeeping keeping) {
    auto code_of = [](settings::SettingsKeeping state) -> std::string_view {
      switch (state) {
        case settings::SettingsKeeping::StoredUnverifiable: return "SETTINGS_NOT_VERIFIED";
        case settings::SettingsKeeping::ChangesInMemory: return "SETTINGS_HELD_IN_MEMORY";
        case settings::SettingsKeeping::FileNotWritten: return "SETTINGS_FILE_NOT_WRITTEN";
        case settings::SettingsKeeping::Saved: break;
      }
      return {};
    };
    if (*said != keeping && !code_of(*said).empty()) withdraw_from_the_page(app, code_of(*said));
    *said = keeping;
    switch (keeping) {
      case settings::SettingsKeeping::StoredUnverifiable:
        tell_the_page_when_ready(app, "SETTINGS_NOT_VERIFIED",
                                 "Your saved settings cannot be read because the keyring is locked or not running, "
                                 "so default settings are used for now and changes are not saved. Unlock the "
                                 "keyring (log in again or use the keyring manager): the saved settings are then "
                                 "taken at once, without a restart.");
        tray::set_tray_tooltip(app, "keyring locked, running on default settings; unlock it");
        break;
      case settings::SettingsKeeping::ChangesInMemory:
        tell_the_page_when_ready(app, "SETTINGS_HELD_IN_MEMORY",
                                 "Settings changes cannot be saved because the keyring is locked or not running. "
                                 "They are kept in memory and saved as soon as the keyring answers again; quitting "
                                 "before that loses them. Unlock or start the keyring.");
        tray::set_tray_tooltip(app, "settings not saved, the keyring is locked or not running");
        break;
      case settings::SettingsKeeping::FileNotWritten:
        tell_the_page_when_ready(app, "SETTINGS_FILE_NOT_WRITTEN",
                                 "Settings changes cannot be saved because the folder " + debug_quoted(data_dir.string()) +
                                     " cannot be written (the disk is full or the folder is read-only). They are "
                                     "kept in memory and saved as soon as the folder can take them; quitting before "
                                     "that loses them. Free some space or make the folder writable.");
        tray::set_tray_tooltip(app, "settings not saved, the data folder cannot be written");
        break;
      case settings::SettingsKeeping::Saved: {
        tray::set_tray_tooltip(app, "");
        LOG.info("[settings] the stored settings are in use and changes are saved");
        shell::Json payload = shell::Json::object();
        payload["setting"] = "stored_settings";
        (void)app.emit("settings-changed", payload);
        break;
      }
    }
  });
}

// Every store file set aside (settings, dictionary, learning files, the
// pending dictations), before this or later, is told once per page.
void tell_the_page_of_set_aside_stores(const shell::AppHandle& app) {
  (void)startup_notices(app);
  on_store_set_aside([app](const SetAsideStore& moved) {
    tell_the_page_when_ready(app, "STORE_SET_ASIDE", set_aside_store_notice(moved));
  });
}

struct SetupContext {
  const shell::AppHandle& app;
  const SetupEnvironment& env;

  template <class T>
  void register_state(std::string_view name, std::shared_ptr<T> value) const {
    app.manage<T>(std::move(value));
    if (env.on_registered) env.on_registered(name);
  }
  // A registered state seen through one of the interfaces its users look up.
  template <class View, class T>
  void register_view(const std::shared_ptr<T>& value) const {
    app.manage<View>(std::static_pointer_cast<View>(value));
  }
};

// For those that only read, on the stop's way to the paste (the overlay, the
// sounds, the text pipeline, the paste, the history) or where the main
// thread waits for them (the coordinator's lock): a settings write in
// progress, such as the learnt pauses the stop hands over, may wait on the
// keyring and the disk, and must not hold the text back. They answer the
// record that write started from.
std::function<settings::AppSettings()> reader_that_never_waits(const SetupContext& ctx) {
  return settings::reader_without_waiting(ctx.env.settings_store, ctx.env.settings.read);
}

// The access the rest of the application finds by the handle. Its readers
// only read (the warm-up status, the diagnostics, the reports, the launch),
// often on the main thread; its changes go through `update`, under the
// store's transaction. So its read answers the committed record.
settings::SettingsAccess registered_settings_access(const SetupEnvironment& env) {
  settings::SettingsAccess access = env.settings;
  if (access.update) access.read = settings::reader_without_waiting(env.settings_store, env.settings.read);
  return access;
}

void purge_obsolete_secrets(const SetupEnvironment& env) {
  auto purged = security::purge_legacy_plaintext_secret_dir(env.paths);
  if (purged.is_err()) {
    LOG.error("[security] failed to purge obsolete plaintext secrets: {}", purged.error());
  } else if (purged.value() > 0) {
    LOG.warn("[security] removed {} plaintext secret file(s) left by an obsolete local build", purged.value());
  }
}

void register_app_context(const SetupContext& ctx) {
  auto state = std::make_shared<context::ActiveAppContextState>();
  ctx.register_state("ActiveAppContextState", state);
  ctx.register_view<context::LastTranscriptionContextSource>(state);
}

// The profile update asks for the loaded model while it holds the profile
// lock; the transcription manager is made later, so it is looked up per use.
void register_voice_profile(const SetupContext& ctx) {
  const auto file = text::vocabulary::voice_profile_file(ctx.env.paths);
  auto loaded_model = [app = ctx.app]() -> std::optional<std::string> {
    auto transcription = app.try_state<speech::TranscriptionManager>();
    return transcription ? transcription->get_current_model() : std::nullopt;
  };
  auto profile = std::make_shared<text::vocabulary::VoiceProfileState>(
                                              text::vocabulary::load_voice_profile(file), file, loaded_model, ctx.env.clock);
  ctx.register_state("VoiceProfileState", profile);
  ctx.register_view<text::vocabulary::PreferredTermsSource>(profile);
}

// What "clear adaptive learning" empties: the learned terms of every scope,
// saved at once so a crash afterwards does not bring them back.
class VocabularyStoreReset final : public commands::learning::AdaptiveVocabularyReset {
 public:
  explicit VocabularyStoreReset(std::shared_ptr<text::vocabulary::VocabularyStoreState> store) : store_(std::move(store)) {}
  void clear_adaptive_vocabulary() override { store_->lock().clear(); }

 private:
  std::shared_ptr<text::vocabulary::VocabularyStoreState> store_;
};

void register_vocabulary_store(const SetupContext& ctx) {
  auto file = text::vocabulary::vocabulary_store_file(ctx.env.paths);
  auto store = text::vocabulary::VocabularyStoreState::open(std::move(file), ctx.env.clock);
  ctx.register_state("VocabularyStoreState", store);
  ctx.register_view<text::vocabulary::VoiceFeedbackLearner>(store);
  ctx.register_view<commands::learning::AdaptiveVocabularyReset>(std::make_shared<VocabularyStoreReset>(store));
}

void register_session_glossary(const SetupContext& ctx) {
  auto glossary = std::make_shared<text::vocabulary::SessionGlossaryState>();
  ctx.register_state("SessionGlossaryState", glossary);
  text::vocabulary::ClipboardWatcherDeps watcher;
  watcher.data_dir = ctx.env.paths.data_dir;
  watcher.data_dir_error = "no home folder is known";
  watcher.state = glossary;
  watcher.read_settings = [read = ctx.env.settings.read] {
    if (read) (void)read();
  };
  watcher.clock = ctx.env.clock;
  text::vocabulary::spawn_clipboard_watcher(std::move(watcher));
}

// The one owner of the dictation in progress, seen by the error reporter,
// the insertion and the model commands through their own views of it.
class CoordinatorDictationProbe final : public speech::ActiveDictationProbe {
 public:
  explicit CoordinatorDictationProbe(std::shared_ptr<dictation::TranscriptionCoordinator> coordinator)
      : coordinator_(std::move(coordinator)) {}
  std::optional<std::uint64_t> active_operation_id() const override { return coordinator_->active_operation_id(); }

 private:
  std::shared_ptr<dictation::TranscriptionCoordinator> coordinator_;
};

void register_coordinator(const SetupContext& ctx) {
  auto facilities = std::make_shared<dictation::DictationFacilities>();
  // Every reader of these only reads; the action selection reads under the
  // coordinator's lock, which the main thread takes to ask for the stage.
  // The toggles, which write back, change the record through the update.
  facilities->read_settings = reader_that_never_waits(ctx);
  facilities->write_settings = ctx.env.settings.write;
  facilities->clock = ctx.env.clock;
  facilities->refresh_warmup = [app = ctx.app](std::string_view reason) { startup::refresh_startup_warmup_status(app, reason); };
  if (auto store = ctx.env.settings_store) {
    facilities->read_cloud_token = [store]() -> Result<std::optional<std::string>> {
      return store->secure().get_secret_value("auth.token");
    };
  }
  facilities->update_settings = [access = ctx.env.settings](const std::function<void(settings::AppSettings&)>& change) {
    (void)settings::update_through(access, change);
  };
  ctx.app.manage(facilities);
  ctx.app.manage<dictation::DictationStop>(std::make_shared<dictation::PipelineDictationStop>());
  ctx.app.manage<dictation::ChunkedSessions>(std::make_shared<dictation::chunking::AppChunkedSessions>());
  auto coordinator = dictation::TranscriptionCoordinator::create(ctx.app, ctx.env.clock, dictation::shortcut_action_routing());
  ctx.register_state("TranscriptionCoordinator", coordinator);
  ctx.app.manage<observability::ActiveOperationSource>(coordinator);
  ctx.app.manage<insertion::InsertionCoordinator>(coordinator);
  ctx.app.manage<speech::ActiveDictationProbe>(std::make_shared<CoordinatorDictationProbe>(coordinator));
  register_dictation_links(ctx.app);
}

void register_parakeet_diagnostics(const SetupContext& ctx) {
  ctx.register_state("ParakeetDiagnosticsState", std::make_shared<diagnostics::ParakeetDiagnosticsState>(ctx.env.clock));
}

void register_observability(const SetupContext& ctx) {
  ctx.register_state("RuntimeObservabilityState", std::make_shared<observability::RuntimeObservabilityState>(ctx.env.clock));
}

void register_telemetry(const SetupContext& ctx) {
  std::optional<std::filesystem::path> log_dir;
  if (!ctx.env.paths.log_dir.empty()) log_dir = ctx.env.paths.log_dir;
  ctx.register_state("TranscriptionTelemetry", observability::TranscriptionTelemetry::open(log_dir, ctx.env.clock));
}

void register_warmup(const SetupContext& ctx) {
  startup::StartupWarmupStatus first = startup::immediate_status(ctx.app, startup::WarmupSnapshot::capture(ctx.app));
  ctx.register_state("StartupWarmupState", std::make_shared<startup::StartupWarmupState>(std::move(first), ctx.env.clock));
}

void register_insertion(const SetupContext& ctx) {
  const std::filesystem::path program = ctx.env.executable.empty() ? user_facing_executable() : ctx.env.executable;
  std::error_code unknown;
  const std::filesystem::path absolute = program.empty() ? program : std::filesystem::absolute(program, unknown);
  auto session = std::make_shared<os::DesktopSession>(os::DesktopSession{
      ctx.env.wayland_session, os::toggle_command_for(absolute.empty() ? std::string("brindlow") : absolute.string())});
  ctx.register_state("DesktopSession", session);
  if (ctx.env.wayland_session) {
    LOG.warn("This is a Wayland session: the shortcut sees no keys pressed in Wayland programs and pasted text "
             "reaches X11 programs only; the text is left on the clipboard. Bind a desktop shortcut to "
             "`{}` instead", session->toggle_command);
  }
  if (!ctx.env.clipboard) return;
  auto facilities = std::make_shared<insertion::InsertionFacilities>();
  facilities->clipboard = ctx.env.clipboard;
  facilities->key_synth_factory = ctx.env.key_synth_factory;
  facilities->focused_windows = ctx.env.focused_windows;
  facilities->caret_text = ctx.env.caret_text;
  facilities->wayland_session = ctx.env.wayland_session;
  facilities->clock = ctx.env.clock;
  facilities->read_settings = reader_that_never_waits(ctx);
  if (auto store = ctx.env.settings_store) {
    facilities->open_external_script = [paths = ctx.env.paths, store](std::string_view path) {
      return security::open_authorized_external_script(paths, store->secure(), path);
    };
  }
  ctx.register_state("InsertionFacilities", std::move(facilities));
}

// The text pipeline the stop of a dictation runs between recognition and
// insertion.
void register_post_processing(const SetupContext& ctx) {
  dictation::post_processing::PipelineDeps deps;
  deps.clock = ctx.env.clock;
  deps.read_settings = reader_that_never_waits(ctx);
  deps.update_settings = [access = ctx.env.settings](const std::function<void(settings::AppSettings&)>& change) {
    return settings::update_through(access, change);
  };
  ctx.register_state<text::PostProcessingStep>(
      "PostProcessingStep", std::make_shared<dictation::post_processing::PostProcessingPipeline>(std::move(deps)));
}

// The local language-model server: started by dictations and the setup
// command, stopped after each language-model step and at exit.
void register_local_model_server(const SetupContext& ctx) {
  ctx.register_state("LlamaServerState", commands::local_servers::install_local_model_server(
      ctx.app, llm::llama_server::LlamaServerConfig::for_build(ctx.env.paths)));
}

// Spoken editing of the selected text and spoken questions for the agent
// window, both answered by the post-processing provider.
void register_command_mode_and_agent(const SetupContext& ctx) {
  dictation::command_mode::CommandModeDeps deps;
  deps.clock = ctx.env.clock;
  // Both only read, and command mode starts on the thread that delivers key
  // presses.
  deps.read_settings = reader_that_never_waits(ctx);
  ctx.app.manage<dictation::CommandModeRunner>(std::make_shared<dictation::command_mode::CommandMode>(std::move(deps)));
  ctx.app.manage<dictation::AgentQuestionSink>(std::make_shared<dictation::agent::AgentQuestion>(reader_that_never_waits(ctx)));
}

using StateStep = void (*)(const SetupContext&);
constexpr StateStep SHARED_STATE_STEPS[] = {
    register_coordinator,
    register_app_context,
    register_vocabulary_store,
    register_session_glossary,
    register_local_model_server,
    register_voice_profile,
    register_parakeet_diagnostics,
    register_observability,
    register_telemetry,
    register_warmup,
    register_insertion,
    register_post_processing,
    register_command_mode_and_agent,
};

struct CoreManagers {
  std::shared_ptr<audio::AudioRecordingManager> audio;
  std::shared_ptr<speech::ModelManager> model;
  std::shared_ptr<speech::TranscriptionManager> transcription;
  std::shared_ptr<stores::HistoryManager> history;
  std::shared_ptr<text::DictionaryManager> dictionary;
  std::shared_ptr<text::CorrectionTracker> corrections;
};

Result<void> create_audio_manager(const SetupContext& ctx, CoreManagers& made) {
  Stopwatch watch(*ctx.env.clock);
  if (!ctx.env.audio_host) {
    std::string why = ctx.env.audio_host_error.empty() ? "no audio host" : ctx.env.audio_host_error;
    return err("Failed to initialize recording manager: " + why);
  }
  audio::AudioManagerDeps deps;
  deps.host = ctx.env.audio_host;
  // Read at the start and the stop; the learnt pauses go through the update.
  deps.settings = audio::make_audio_settings_access(registered_settings_access(ctx.env));
  if (ctx.env.wrap_audio_settings) deps.settings = ctx.env.wrap_audio_settings(std::move(deps.settings));
  deps.clock = ctx.env.clock;
  deps.resource_dir = ctx.env.paths.resource_dir;
  deps.lid_closed = ctx.env.lid_closed;
  deps.create_detector = ctx.env.create_detector;
  // A recording's levels are drawn by the overlay, the level test's by the
  // main window's settings page.
  deps.emit_levels = [app = ctx.app](const std::vector<float>& levels, audio::LevelAudience audience) {
    windows::overlay::emit_levels(app, levels,
                                   audience == audio::LevelAudience::Recording ? windows::overlay::OVERLAY_LABEL
                                                                                        : MAIN_WINDOW_LABEL);
  };
  // Stream loss and detector failures reach the front end as "runtime-error".
  deps.emit_runtime_error = [app = ctx.app](const audio::RuntimeErrorReport& r) {
    auto stage = observability::runtime_error_stage_from_json(shell::Json(r.stage));
    const std::string id_text = r.operation_id.value_or("");
    std::optional<std::uint64_t> operation;
    std::uint64_t id = 0;
    auto parsed = std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
    if (parsed.ec == std::errc() && parsed.ptr == id_text.data() + id_text.size()) operation = id;
    observability::emit_runtime_error_with_context(app, r.code, stage.is_ok() ? *stage : observability::RuntimeErrorStage::Unknown,
                                             r.message, operation, r.device, r.model);
  };
  deps.active_operation_id = [app = ctx.app]() -> std::optional<std::string> {
    auto coordinator = app.try_state<dictation::TranscriptionCoordinator>();
    auto id = coordinator ? coordinator->active_operation_id() : std::nullopt;
    return id ? std::optional<std::string>(std::to_string(*id)) : std::nullopt;
  };
  // The transcription manager is made after the recorder; look it up per use.
  deps.current_model = [app = ctx.app]() -> std::optional<std::string> {
    auto transcription = app.try_state<speech::TranscriptionManager>();
    return transcription ? transcription->get_current_model() : std::nullopt;
  };
  // The output mute is made after the recorder; it knows which output it
  // muted.
  deps.unmute_output = [app = ctx.app] {
    if (auto mute = app.try_state<audio::OutputMute>()) mute->unmute_remembered();
  };
  // A lost or returning microphone changes what the start-up status says.
  deps.stream_state_changed = [app = ctx.app](std::string_view reason) { startup::refresh_startup_warmup_status(app, reason); };
  made.audio = std::make_shared<audio::AudioRecordingManager>(std::move(deps));
  LOG.info("[startup] AudioRecordingManager::new — {}ms", watch.elapsed_ms());
  return ok();
}

Result<void> create_model_manager(const SetupContext& ctx, CoreManagers& made) {
  Stopwatch watch(*ctx.env.clock);
  speech::ModelManagerContext context;
  context.paths = ctx.env.paths;
  // The stop asks for the available models (the runtime model override):
  // its read must not wait for a settings write held by the keyring.
  // Changes still go through the store's update.
  context.settings = speech::make_model_settings_store(registered_settings_access(ctx.env));
  context.model_asset_base_url = ctx.env.model_asset_base_url;
  context.emit = speech::model_event_emitter(ctx.app);
  context.clock = ctx.env.clock;
  auto model = speech::ModelManager::create(std::move(context));
  if (model.is_err()) return err("Failed to initialize model manager: " + model.error());
  made.model = std::move(model).value();
  LOG.info("[startup] ModelManager::new — {}ms", watch.elapsed_ms());
  return ok();
}

Result<void> create_transcription_manager(const SetupContext& ctx, CoreManagers& made) {
  Stopwatch watch(*ctx.env.clock);
  speech::TranscriptionManagerDeps deps;
  deps.app = ctx.app;
  deps.model_manager = made.model;
  // Only read, also by the unload at the end of an operation, which a cancel
  // from the tray or a paste finished on the main thread runs.
  deps.read_settings = [read = reader_that_never_waits(ctx)] { return speech::transcription_settings_of(read()); };
  deps.data_dir = ctx.env.paths.data_dir;
  deps.log_dir = ctx.env.paths.log_dir;  // the speech traces
  deps.clock = ctx.env.clock;
  deps.coordinator_snapshot = [app = ctx.app]() -> std::optional<speech::CoordinatorSessionSnapshot> {
    auto coordinator = app.try_state<dictation::TranscriptionCoordinator>();
    if (!coordinator) return std::nullopt;
    dictation::CoordinatorState state = coordinator->current_stage();
    return speech::CoordinatorSessionSnapshot{state.active_operation_id, state.stage};
  };
  deps.is_recording = [app = ctx.app] {
    auto recorder = app.try_state<audio::AudioRecordingManager>();
    return recorder && recorder->is_recording();
  };
  auto transcription = speech::TranscriptionManager::create(std::move(deps));
  if (transcription.is_err()) return err("Failed to initialize transcription manager: " + transcription.error());
  made.transcription = std::move(transcription).value();
  // The voice detector's session goes with the speech model, once the
  // person's unload time has passed: both serve only the next dictation,
  // whose start makes the detector again.
  ctx.app.listen(std::string(speech::MODEL_STATE_CHANGED_EVENT), [app = ctx.app](const shell::FrontendEvent& event) {
    const auto type = event.payload.find("event_type");
    if (type == event.payload.end() || !type->is_string() ||
        type->get<std::string>() != speech::model_state_event_type_text(speech::ModelStateEventType::Unloaded)) {
      return;
    }
    if (auto audio = app.try_state<audio::AudioRecordingManager>()) audio->release_voice_detector();
  });
  LOG.info("[startup] TranscriptionManager::new — {}ms", watch.elapsed_ms());
  return ok();
}

// How often dictations held in memory are tried again while the history
// cannot take them.
constexpr std::chrono::seconds HISTORY_RETRY_INTERVAL{3};

Result<void> create_history_manager(const SetupContext& ctx, CoreManagers& made) {
  Stopwatch watch(*ctx.env.clock);
  stores::HistoryManagerOptions options;
  options.data_dir = ctx.env.paths.data_dir;
  options.clock = ctx.env.clock;
  options.read_settings = [read = reader_that_never_waits(ctx)] { return stores::history_settings_of(read()); };
  options.emit_history_updated = [app = ctx.app] { return app.emit("history-updated", nullptr); };
  options.report_problem = [app = ctx.app](const std::string& message) {
    tell_the_page(app, "HISTORY_ENTRY_KEPT_OUTSIDE", message);
  };
  // A dictation held until the history takes it is told while it waits,
  // and the message goes once it and every other held one are in.
  options.report_unsaved = [app = ctx.app](const std::string& message) {
    tell_the_page(app, "HISTORY_ENTRY_NOT_SAVED", message);
  };
  options.held_entries_saved = [app = ctx.app] { withdraw_from_the_page(app, "HISTORY_ENTRY_NOT_SAVED"); };
  options.retry_interval = HISTORY_RETRY_INTERVAL;
  auto history = stores::HistoryManager::create(std::move(options));
  if (history.is_err()) return err("Failed to initialize history manager: " + history.error());
  made.history = std::move(history).value();
  if (const auto& moved = made.history->set_aside_database()) {
    tell_the_page_when_ready(ctx.app, "STORE_SET_ASIDE", stores::set_aside_notice(*moved, "history"));
  }
  if (const auto& newer = made.history->newer_database_notice()) {
    tell_the_page_when_ready(ctx.app, "STORE_NEWER_THAN_BUILD", *newer);
  }
  LOG.info("[startup] HistoryManager::new — {}ms", watch.elapsed_ms());
  return ok();
}

// Neither store can fail: an unreadable file gives an empty one.
Result<void> create_dictionary_manager(const SetupContext& ctx, CoreManagers& made) {
  Stopwatch watch(*ctx.env.clock);
  made.dictionary = text::DictionaryManager::create(ctx.env.paths.data_dir);
  LOG.info("[startup] DictionaryManager::new — {}ms", watch.elapsed_ms());
  return ok();
}

Result<void> create_correction_tracker(const SetupContext& ctx, CoreManagers& made) {
  Stopwatch watch(*ctx.env.clock);
  made.corrections = text::CorrectionTracker::create(ctx.env.paths.data_dir);
  LOG.info("[startup] CorrectionTracker::new — {}ms", watch.elapsed_ms());
  return ok();
}

// The warm-up and the model commands see the engine through these two views.
class TranscriptionEngineControl final : public speech::ModelEngineControl {
 public:
  explicit TranscriptionEngineControl(std::shared_ptr<speech::TranscriptionManager> manager)
      : manager_(std::move(manager)) {}
  std::optional<std::string> current_model() const override { return manager_->get_current_model(); }
  bool engine_loaded() const override { return manager_->is_engine_loaded(); }
  bool is_loading() const override { return manager_->is_loading(); }
  void unload_model() override { manager_->unload_model(); }

 private:
  std::shared_ptr<speech::TranscriptionManager> manager_;
};

void register_sounds_and_media(const SetupContext& ctx, const CoreManagers& made) {
  auto system_audio = ctx.env.system_audio;
  if (!system_audio) return;
  audio::FeedbackDeps sounds;
  sounds.host = ctx.env.audio_host;
  sounds.system_audio = system_audio;
  sounds.read_settings = reader_that_never_waits(ctx);
  sounds.resource_dir = ctx.env.paths.resource_dir;
  sounds.data_dir = ctx.env.paths.data_dir;
  ctx.register_state("AudioFeedback", std::make_shared<audio::AudioFeedback>(std::move(sounds)));
  ctx.register_state("MediaControl", std::make_shared<audio::MediaControl>(system_audio));
  audio::MuteHooks hooks;
  hooks.mute_while_recording = [read = reader_that_never_waits(ctx)] { return read().mute_while_recording; };
  hooks.with_open_stream = [audio = made.audio](const std::function<bool(bool)>& step) {
    audio->update_did_mute_if_open(step);
  };
  hooks.with_did_mute = [audio = made.audio](const std::function<bool(bool)>& step) { audio->update_did_mute(step); };
  std::shared_ptr<os::JsonFileStore> mute_state;
  if (!ctx.env.paths.data_dir.empty()) {
    auto opened = os::JsonFileStore::open(ctx.env.paths.data_dir / audio::OUTPUT_MUTE_STATE_FILE, *ctx.env.clock);
    if (opened.is_ok()) {
      mute_state = std::move(opened).value();
    } else {
      LOG.warn("[startup] the output mute will not be remembered across a crash: {}", opened.error());
    }
  }
  auto mute = std::make_shared<audio::OutputMute>(system_audio, std::move(hooks), std::move(mute_state));
  mute->repair_left_behind();
  ctx.register_state("OutputMute", mute);
}

Result<void> register_core_managers(const SetupContext& ctx, CoreManagers& made) {
  ctx.register_state("AudioRecordingManager", made.audio);
  register_sounds_and_media(ctx, made);
  ctx.register_state("ModelManager", made.model);
  ctx.register_state("TranscriptionManager", made.transcription);
  auto engine = std::make_shared<TranscriptionEngineControl>(made.transcription);
  ctx.register_state<speech::ModelEngineControl>("ModelEngineControl", engine);
  ctx.register_state<speech::TranscriptionEngineProbe>("TranscriptionEngineProbe", engine);
  ctx.register_state("HistoryManager", made.history);
  ctx.register_state("DictionaryManager", made.dictionary);
  // The dictionary stage of post-processing reads the compiled snapshot.
  ctx.register_state<text::dictionary::CompiledDictionarySource>("CompiledDictionarySource", made.dictionary);
  ctx.register_state("CorrectionTracker", made.corrections);
  return ok();
}

Result<void> create_note_manager(const SetupContext& ctx, CoreManagers&) {
  Stopwatch watch(*ctx.env.clock);
  auto notes = stores::NoteManager::create(stores::NotesOptions{ctx.env.paths.data_dir, ctx.env.clock});
  if (notes.is_err()) return err("Failed to initialize note manager: " + notes.error());
  if (const auto& moved = (*notes)->set_aside_database()) {
    tell_the_page_when_ready(ctx.app, "STORE_SET_ASIDE", stores::set_aside_notice(*moved, "notes and meetings"));
  }
  // The meetings share the file, so this one notice speaks for both.
  if (const auto& newer = (*notes)->newer_database_notice()) {
    tell_the_page_when_ready(ctx.app, "STORE_NEWER_THAN_BUILD", *newer);
  }
  LOG.info("[startup] NoteManager::new {}ms", watch.elapsed_ms());
  ctx.register_state("NoteManager", std::move(notes).value());
  return ok();
}

Result<void> create_meeting_manager(const SetupContext& ctx, CoreManagers&) {
  Stopwatch watch(*ctx.env.clock);
  auto meetings = stores::MeetingManager::create(stores::NotesOptions{ctx.env.paths.data_dir, ctx.env.clock});
  if (meetings.is_err()) return err("Failed to initialize meeting manager: " + meetings.error());
  if (const auto& moved = (*meetings)->set_aside_database()) {
    tell_the_page_when_ready(ctx.app, "STORE_SET_ASIDE", stores::set_aside_notice(*moved, "notes and meetings"));
  }
  LOG.info("[startup] MeetingManager::new {}ms", watch.elapsed_ms());
  ctx.register_state("MeetingManager", std::move(meetings).value());
  return ok();
}

using ManagerStep = Result<void> (*)(const SetupContext&, CoreManagers&);
constexpr ManagerStep MANAGER_STEPS[] = {
    create_audio_manager,
    create_model_manager,
    create_transcription_manager,
    create_history_manager,
    create_dictionary_manager,
    create_correction_tracker,
    register_core_managers,
    create_note_manager,
    create_meeting_manager,
};

// The recording overlay reads its placement setting fresh at every show;
// after each paste attempt it hides and the tray icon returns to idle.
void register_overlay(const SetupContext& ctx) {
  auto facilities = std::make_shared<windows::overlay::OverlayFacilities>();
  facilities->clock = ctx.env.clock;
  facilities->overlay_position = [read = reader_that_never_waits(ctx)] { return read().overlay_position; };
  ctx.app.manage(facilities);
  if (!ctx.app.try_state<insertion::InsertionFeedback>()) {
    ctx.app.manage<insertion::InsertionFeedback>(std::make_shared<tray::TrayInsertionFeedback>(ctx.app));
  }
}

void start_signal_input(const shell::AppHandle& app, const SetupEnvironment& env) {
  if (!env.listen_for_signals) return;
  SignalHook hook = [app, observer = env.on_signal](int number) {
    dictation::handle_dictation_signal(app, number);
    if (observer) observer(number);
  };
  if (auto started = start_signal_listener(std::move(hook)); started.is_err()) {
    LOG.error("Failed to initialize Unix signal handlers: {}", started.error());
  }
}

}  // namespace

std::uint8_t file_log_level_for(settings::LogLevel level, bool debug) {
  if (debug) return 5;
  return static_cast<std::uint8_t>(5 - static_cast<int>(level));
}

Result<void> initialize_core_logic(const shell::AppHandle& app, const SetupEnvironment& env) {
  Stopwatch total(*env.clock);
  LOG.info("[startup] initialize_core_logic — start");
  SetupContext ctx{app, env};
  CoreManagers made;
  for (ManagerStep step : MANAGER_STEPS) BRINDLOW_TRY(step(ctx, made));
  LOG.info("[startup] skipping eager adaptive Whisper calibration; calibration remains on-demand");
  start_signal_input(app, env);
  initialize_tray_and_login_item(app, env);
  LOG.info("[startup] initialize_core_logic — TOTAL {}ms", total.elapsed_ms());
  return ok();
}

Result<void> setup_app(const shell::AppHandle& app, const SetupFlags& flags, const SetupEnvironment& env) {
  LOG.info("[startup] setup() — start");
  purge_obsolete_secrets(env);
  if (env.settings_store) settings::install_settings_store(app, env.settings_store);
  tell_the_page_of_set_aside_stores(app);
  tell_the_page_of_settings_keeping(app, env);

  Stopwatch settings_watch(*env.clock);
  settings::AppSettings loaded = env.settings.load_fast ? env.settings.load_fast() : env.settings.read();
  LOG.info("[startup] get_settings_fast — {}ms", settings_watch.elapsed_ms());
  logging::FILE_LOG_LEVEL.store(file_log_level_for(loaded.log_level, flags.debug));

  SetupContext ctx{app, env};
  startup::LaunchState& launch = startup::launch_state(app);
  launch.clock = env.clock;
  if (env.spawn_startup_thread) launch.spawn = env.spawn_startup_thread;
  app.manage(std::make_shared<settings::SettingsAccess>(registered_settings_access(env)));
  app.manage(std::make_shared<commands::HistoryReportClock>(commands::HistoryReportClock{env.clock}));
  if (env.audio_host) app.manage<os::AudioHost>(env.audio_host);
  for (StateStep step : SHARED_STATE_STEPS) step(ctx);
  register_overlay(ctx);
  // Note and meeting dictation: the segment sink, both targets, the process list.
  dictation::register_dictation_segments(app, os::make_process_list());
  register_shortcut_links(app, {env.settings, env.settings_store, env.key_source_factory, env.global_shortcuts, env.clock});

  Stopwatch outer(*env.clock);
  BRINDLOW_TRY(initialize_core_logic(app, env));
  // Built ahead of the first dictation, so that its first show finds it.
  if (loaded.overlay_position != settings::OverlayPosition::None) windows::overlay::create_recording_overlay(app);
  startup::refresh_startup_warmup_status(app, "core-logic-initialized");
  LOG.info("[startup] initialize_core_logic (outer) — {}ms", outer.elapsed_ms());
  LOG.info("[startup] skipping eager llama prefetch; LLM assets remain on-demand");
  run_launch_decision(app, flags, loaded);
  return ok();
}

}  // namespace brindlow::app
