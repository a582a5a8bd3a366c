#include "app/launch.h"

#include <malloc.h>

#include <chrono>
#include <memory>

#include "process/heap.h"
#include "common/log.h"
#include "common/runtime.h"
#include "commands/history/entries.h"
#include "os/linux/xdg_autostart.h"
#include "startup/launch_state.h"
#include "app/launcher_path.h"
#include "app/main_window.h"
#include "app/quit.h"
#include "common/product.h"
#include "settings/settings_access.h"
#include "llm/child_runs.h"
#include "llm/llama_server.h"
#include "audio/recording.h"
#include "speech/transcription.h"
#include "stores/history.h"
#include "os/platform_texts.h"
#include "audio/media_control.h"
#include "windows/overlay.h"
#include "settings/committed_read.h"
#include "tray/tray.h"
#include "tray/tray_host.h"

namespace brindlow::app {

namespace {

const logging::Logger LOG("brindlow_app_lib");

using std::chrono::seconds;

// The registered access answers the committed record: the launch's readers
// run on the main thread (the tray menu, the page's ready report).
settings::AppSettings current_settings(const shell::AppHandle& app) {
  auto access = app.try_state<settings::SettingsAccess>();
  return access && access->read ? access->read() : settings::AppSettings{};
}

// A quit or a termination signal during a recording must not leave the
// output muted or the players paused. The sound server and the players
// answer over sockets with no bound on the wait, and the exit runs on the
// main thread: the restore runs on a thread of its own, and the exit waits
// for it at most EXIT_RESTORE_LIMIT. A mute it could not undo in that time
// stays recorded in the state file, and the next start undoes it.
constexpr std::chrono::milliseconds EXIT_RESTORE_LIMIT{2000};

void restore_output_and_players(const shell::AppHandle& app, startup::LaunchState& launch) {
  auto mute = app.try_state<audio::OutputMute>();
  auto media = app.try_state<audio::MediaControl>();
  if (!mute && !media) return;
  auto done = std::make_shared<StopSignal>();
  launch.start_thread([mute, media, done] {
    if (mute) mute->unmute_remembered();
    if (media) media->resume_media();
    done->request_stop();
  });
  if (launch.clock->sleep_unless_stopped(EXIT_RESTORE_LIMIT, *done)) {
    LOG.warn("[exit] the sound server or a media player did not answer within {} ms; quitting without waiting for "
             "them (the next start unmutes an output left muted)",
             EXIT_RESTORE_LIMIT.count());
  }
}

// The window is made as soon as the core is ready, so its page loads while
// nothing else does; it stays hidden until the page reports (or the
// fallback shows it), so nobody sees a skeleton.
void create_main_window_for_launch(const shell::AppHandle& app) {
  auto posted = app.run_on_main_thread([app] {
    if (!find_main_window(app)) {
      auto created = create_main_window(app);
      if (created.is_err()) {
        LOG.error("Failed to create main window at launch: {}", created.error());
        return;
      }
    }
    prepare_main_window_before_show(app);
    LOG.info("[startup] main window created hidden until frontend is ready; its page is loading");
  });
  if (posted.is_err()) LOG.error("Failed to schedule main window creation: {}", posted.error());
}

void start_lean_cleanup(const shell::AppHandle& app) {
  startup::LaunchState& launch = startup::launch_state(app);
  launch.start_thread([app, &launch] {
    if (!launch.sleep(seconds(8))) return;
    // The window is asked on the main thread, where it lives.
    (void)app.run_on_main_thread([app, &launch] {
      if (!launch.BACKGROUND_LEAN_LAUNCH.load()) return;
      auto window = find_main_window(app);
      if (!window) return;
      auto visible = window->is_visible();
      if (visible.is_err() || *visible) return;
      LOG.info("[startup] closing hidden main window after background bootstrap to free WebView RAM");
      // The same request as the close button: refused and turned into a hide
      // with the unload probe.
      (void)handle_window_event(app, shell::WindowEvent{MAIN_WINDOW_LABEL, shell::WindowEventKind::CloseRequested});
    });
  });
}

void build_tray_icon(const shell::AppHandle& app, const SetupEnvironment& env, startup::LaunchState& launch) {
  const std::string name = tray::tray_icon_name(tray::TrayIconState::Idle, tray::get_current_theme(app));
  auto path = tray::resolve_tray_resource(env.paths.resource_dir, name);
  if (path.is_err()) {
    launch.TRAY_ICON_READY.store(false);
    LOG.error("Failed to resolve tray icon '{}': {}", name, path.error());
    return;
  }
  shell::TrayIconOptions options;
  options.icon = *path;
  options.on_menu_event = [app](const std::string& id) { handle_tray_menu_event(app, id); };
  auto icon = app->create_tray_icon(options);
  if (icon.is_err()) {
    launch.TRAY_ICON_READY.store(false);
    LOG.error("Failed to build tray icon: {}", icon.error());
    return;
  }
  app.manage(std::make_shared<tray::TrayIconHandle>(tray::TrayIconHandle{std::move(icon).value()}));
  launch.TRAY_ICON_READY.store(true);
  tray::update_tray_menu(app, tray::TrayIconState::Idle);
  tray::apply_tray_tooltip(app);
}

std::shared_ptr<os::Autostart> autostart_of(const shell::AppHandle& app) { return app.try_state<os::Autostart>(); }

}  // namespace

LaunchDecision decide_launch(const LaunchInputs& in) {
  LaunchDecision decision;
  decision.ignores_persisted_start_hidden = in.start_hidden_setting && !in.start_hidden_option;
  const bool tray_available = !in.no_tray_option && in.show_tray_icon_setting && in.tray_icon_ready;
  decision.tray_unavailable_warning = in.start_hidden_option && !tray_available;
  decision.background_lean = in.start_hidden_option && tray_available;
  return decision;
}

void initialize_tray_and_login_item(const shell::AppHandle& app, const SetupEnvironment& env) {
  startup::LaunchState& launch = startup::launch_state(app);
  auto facilities = std::make_shared<tray::TrayFacilities>();
  facilities->resource_dir = env.paths.resource_dir;
  // The menu is rebuilt on the main thread's paths (a cancel, a model
  // change): its read never waits for a settings write in progress.
  facilities->read_settings = settings::reader_without_waiting(env.settings_store, env.settings.read);
  facilities->model_loaded = [app] {
    auto transcription = app.try_state<speech::TranscriptionManager>();
    return transcription && transcription->is_engine_loaded();
  };
  facilities->version = PRODUCT_VERSION;
  app.manage(facilities);
  // Activation policies do not exist on this desktop: there is nothing to
  // switch for a hidden start with a tray icon.
  build_tray_icon(app, env, launch);

  const settings::AppSettings current = current_settings(app);
  launch.TRAY_ICON_ENABLED.store(current.show_tray_icon);
  if (!current.show_tray_icon) {
    launch.TRAY_ICON_READY.store(false);
    tray::set_tray_visibility(app, false);
  }
  app.listen(std::string(speech::MODEL_STATE_CHANGED_EVENT),
             [app](const shell::FrontendEvent&) { tray::update_tray_menu(app, tray::TrayIconState::Idle); });

  if (!autostart_of(app)) {
    auto config = app.try_state<os::AutostartConfig>();
    std::filesystem::path dir = env.paths.config_dir.empty() ? std::filesystem::path()
                                                              : env.paths.config_dir.parent_path() / "autostart";
    app.manage<os::Autostart>(std::make_shared<os::XdgAutostart>(dir, env.executable.empty() ? user_facing_executable() : env.executable,
                                              config ? config->args : std::vector<std::string>{"--start-hidden"}));
  }
  sync_autostart_state(app);
}

void sync_autostart_state(const shell::AppHandle& app) {
  auto autostart = autostart_of(app);
  if (!autostart) {
    LOG.error("Failed to sync autostart setting: the login item is not set up");
    return;
  }
  const bool enabled = current_settings(app).autostart_enabled;
  Result<void> outcome = enabled ? autostart->enable() : autostart->disable();
  if (outcome.is_ok()) return;
  if (!enabled && outcome.error().find("os error 2") != std::string::npos) {
    LOG.info("Autostart entry already absent while syncing disabled state; skipping noisy warning.");
    return;
  }
  LOG.warn("Failed to sync autostart setting: {}", outcome.error());
}

void run_launch_decision(const shell::AppHandle& app, const SetupFlags& flags, const settings::AppSettings& loaded) {
  startup::LaunchState& launch = startup::launch_state(app);
  launch.NO_TRAY_OPTION.store(flags.no_tray);
  if (flags.no_tray) tray::set_tray_visibility(app, false);
  tray::announce_main_window_close_quits(app);
  LaunchInputs inputs{flags.start_hidden, flags.no_tray, loaded.start_hidden, loaded.show_tray_icon,
                      launch.TRAY_ICON_READY.load()};
  const LaunchDecision decision = decide_launch(inputs);
  if (decision.ignores_persisted_start_hidden) {
    LOG.info("Ignoring persisted start_hidden during interactive launch; autostart uses --start-hidden");
  }
  if (decision.tray_unavailable_warning) {
    LOG.warn("Tray unavailable while launch requested hidden; forcing main window visible");
  }
  launch.BACKGROUND_LEAN_LAUNCH.store(decision.background_lean);
  if (decision.background_lean) {
    LOG.info("[startup] hidden tray launch detected: keeping background mode lean");
    schedule_microphone_standby(app, BACKGROUND_LEAN_LAUNCH_REASON);
    schedule_input_runtime_init(app, BACKGROUND_LEAN_LAUNCH_REASON);
    LOG.info("[startup] background lean launch skipped early model pre-warm");
    return;
  }
  schedule_microphone_standby(app, INTERACTIVE_LAUNCH_REASON);
  schedule_input_runtime_init(app, INTERACTIVE_LAUNCH_REASON);
  LOG.info("[startup] skipping early startup warmup; speech engine remains on-demand");
  launch.INTERACTIVE_LAUNCH_PENDING.store(true);
  launch.SHOULD_SHOW_MAIN_WINDOW_ON_READY.store(true);
  LOG.info("[startup] interactive launch deferred until the {} is ready", os::platform_texts::main_thread_name());
  start_main_window_fallback(app);
  start_visible_launch_watchdog(app);
}

void handle_tray_menu_event(const shell::AppHandle& app, const std::string& id) {
  if (id == "settings") {
    show_main_window(app);
  } else if (id == "check_updates") {
    if (!current_settings(app).update_checks_enabled) return;
    show_main_window(app);
    (void)app.emit("check-for-updates", nullptr);
  } else if (id == "copy_last_transcript") {
    tray::copy_last_transcript(app);
  } else if (id == "unload_model") {
    auto transcription = app.try_state<speech::TranscriptionManager>();
    if (!transcription || !transcription->is_engine_loaded()) {
      LOG.warn("No model is currently loaded.");
      return;
    }
    // The unload records the resident model in the settings, through the
    // keyring, which may wait behind an unlock prompt: off the main thread,
    // on the lane the page's unload takes.
    spawn_or_detach(app.try_state<AsyncRuntime>().get(), RuntimeLane::Ordered, [transcription] {
      transcription->unload_model();
      LOG.info("Model unloaded via tray.");
    });
  } else if (id == "cancel") {
    if (auto control = app.try_state<tray::DictationControl>()) {
      control->cancel_current_operation(app);
    } else {
      LOG.info("Cancel requested from the tray while no dictation control is registered");
    }
  } else if (id == "quit") {
    quit_once_the_dictation_is_kept(app);
  }
}

void handle_run_event(const shell::AppHandle& app, shell::RunEvent event) {
  startup::LaunchState& launch = startup::launch_state(app);
  switch (event) {
    case shell::RunEvent::Exit:
      // Waiting start-up threads have nothing left to do.
      launch.stop.request_stop();
      // Dictations the history could not take yet get a last try: memory is
      // all some of them have.
      if (auto history = app.try_state<stores::HistoryManager>()) {
        if (const std::size_t lost = history->save_held_entries(); lost > 0) {
          LOG.error("[exit] {} dictation(s) could not be written to the history and are lost with this session", lost);
        }
      }
      // The local language-model server is our child: it must not outlive us.
      if (auto server = app.try_state<llm::llama_server::LlamaServerState>()) server->shutdown();
      restore_output_and_players(app, launch);
      if (auto runs = app.try_state<llm::ChildRuns>()) runs->cancel_all();
      break;
    case shell::RunEvent::Reopen:
      show_main_window(app);
      break;
    case shell::RunEvent::Ready:
      give_back_free_heap_after_dictations(app);
      if (launch.INTERACTIVE_LAUNCH_PENDING.exchange(false)) create_main_window_for_launch(app);
      break;
    case shell::RunEvent::ExitRequested:
      break;
  }
}

void on_desktop_ui_ready(const shell::AppHandle& app) {
  startup::LaunchState& launch = startup::launch_state(app);
  launch.FRONTEND_UI_READY.store(true);
  std::optional<std::string> token;
  {
    std::lock_guard lock(launch.pending_token_mutex);
    token.swap(launch.PENDING_DEEP_LINK_TOKEN);
  }
  if (token) {
    launch.SHOULD_SHOW_MAIN_WINDOW_ON_READY.store(false);
    LOG.info("Flushing pending deep-link auth token to frontend");
    (void)app.emit_to(MAIN_WINDOW_LABEL, "deep-link-auth", shell::Json(*token));
  } else if (launch.SHOULD_SHOW_MAIN_WINDOW_ON_READY.exchange(false)) {
    LOG.info("Frontend reported ready; showing main window");
    show_main_window(app);
  } else {
    // A slow page loses the race to the fallback or the watchdog, which
    // already showed the window; the report still says the page is live.
    LOG.info("Frontend reported ready; the main window was already shown");
  }
  LOG.info("[startup] skipping desktop-ui-ready warmup; speech engine remains on-demand");
  (void)app.run_on_main_thread([app] {
    if (current_settings(app).overlay_position != settings::OverlayPosition::None) {
      windows::overlay::create_recording_overlay(app);
      LOG.info("[startup] recording overlay pre-created on the {}", os::platform_texts::main_thread_name());
    } else {
      LOG.info("[startup] recording overlay pre-create skipped because overlay is disabled");
    }
  });
  if (launch.BACKGROUND_LEAN_LAUNCH.load()) start_lean_cleanup(app);
}

// Between dictations: the voice detector's session (made again at the next
// press, see AudioRecordingManager::release_voice_detector) and the free
// heap; the detector stays while a dictation runs, since it is about to use it.
void give_back_idle_memory(const shell::AppHandle& app) {
  const double before = process::resident_mib();
  const auto transcription = app.try_state<speech::TranscriptionManager>();
  const bool dictating = transcription && transcription->is_transcription_session_active();
  if (auto audio = app.try_state<audio::AudioRecordingManager>(); audio && !dictating) {
    audio->release_voice_detector();
  }
  (void)malloc_trim(0);
  LOG.debug("[memory] free heap given back: resident {:.1f} -> {:.1f} MiB", before, process::resident_mib());
}

void give_back_free_heap_after_dictations(const shell::AppHandle& app) {
  // A dictation frees far more than it keeps (the recording and its copies,
  // the model's load buffers, the decoder's tensors), on whichever pool
  // thread did the work; glibc keeps such pages in that thread's arena for
  // reuse, and the arenas of a long session added up to about 100 MiB that
  // nothing used again. Giving them back costs a few milliseconds off every
  // path a person waits on, and a later dictation faults in what it needs.
  struct Pending {
    std::mutex mutex;
    Clock::SteadyTime latest{};  // when the newest end was heard
    bool waiting = false;        // a thread waits for a quiet 2 s
  };
  auto pending = std::make_shared<Pending>();
  auto on_end = [app, pending](const shell::FrontendEvent&) {
    startup::LaunchState& launch = startup::launch_state(app);
    {
      std::lock_guard lock(pending->mutex);
      pending->latest = launch.clock->now();
      if (pending->waiting) return;
      pending->waiting = true;
    }
    launch.start_thread([app, pending, &launch] {
      // The delay runs from the newest end, not from the first: a dictation
      // ends twice a moment apart (its save, then the overlay's hide), and
      // a whole delay again from the wake-up put the give-back up to 4 s
      // after the last end.
      while (true) {
        std::chrono::nanoseconds left{};
        {
          std::lock_guard lock(pending->mutex);
          left = pending->latest + HEAP_GIVE_BACK_DELAY - launch.clock->now();
          if (left <= std::chrono::nanoseconds::zero()) {
            pending->waiting = false;
            break;
          }
        }
        if (!launch.sleep(std::chrono::ceil<std::chrono::milliseconds>(left))) return;
      }
      if (launch.give_back_free_heap) {
        launch.give_back_free_heap();
      } else {
        give_back_idle_memory(app);
      }
    });
  };
  app.listen(commands::HISTORY_UPDATED_EVENT, on_end);
  app.listen(windows::overlay::HIDE_OVERLAY_EVENT, on_end);
  // The speech model is unloaded once its keep-warm delay after a dictation
  // has passed, long after the give-back above. Most of its engine goes
  // back to the system as it is freed (large blocks); the few MiB left in
  // the arenas, and what a load frees in passing, are given back here.
  app.listen(std::string(speech::MODEL_STATE_CHANGED_EVENT), [on_end](const shell::FrontendEvent& event) {
    const auto type = event.payload.find("event_type");
    if (type == event.payload.end() || !type->is_string()) return;
    const auto text = type->get<std::string>();
    if (text == speech::model_state_event_type_text(speech::ModelStateEventType::Unloaded) ||
        text == speech::model_state_event_type_text(speech::ModelStateEventType::LoadingCompleted) ||
        text == speech::model_state_event_type_text(speech::ModelStateEventType::LoadingFailed)) {
      on_end(event);
    }
  });
}

void schedule_microphone_standby(const shell::AppHandle& app, const std::string& reason) {
  startup::LaunchState& launch = startup::launch_state(app);
  launch.start_thread([app, reason, &launch] {
    if (!launch.microphone_authorized || !launch.microphone_authorized()) {
      LOG.info("[startup] microphone standby skipped until explicit permission grant (reason={})", reason);
      return;
    }
    auto audio = app.try_state<audio::AudioRecordingManager>();
    if (!audio) {
      LOG.warn("[startup] microphone standby skipped ({}): audio manager unavailable", reason);
      return;
    }
    if (audio->is_stream_open()) {
      LOG.info("[startup] microphone standby already active (reason={})", reason);
      return;
    }
    if (auto opened = audio->start_microphone_stream(); opened.is_err()) {
      LOG.warn("[startup] microphone standby failed (reason={}): {}", reason, opened.error());
      return;
    }
    LOG.info("[startup] microphone standby ready for instant dictation (reason={})", reason);
  });
}

void schedule_input_runtime_init(const shell::AppHandle& app, const std::string& reason) {
  startup::LaunchState& launch = startup::launch_state(app);
  launch.start_thread([app, reason, &launch] {
    Result<void> started = launch.initialize_shortcuts ? launch.initialize_shortcuts(app)
                                                       : Result<void>(err("the shortcut backend is not available"));
    if (started.is_err()) {
      LOG.warn("[startup] input runtime could not initialize shortcuts yet (reason={}): {}", reason, started.error());
      return;
    }
    LOG.info("[startup] input runtime ready (reason={})", reason);
  });
}

void start_main_window_fallback(const shell::AppHandle& app) {
  startup::LaunchState& launch = startup::launch_state(app);
  launch.start_thread([app, &launch] {
    if (!launch.sleep(seconds(3))) return;
    if (!launch.SHOULD_SHOW_MAIN_WINDOW_ON_READY.exchange(false)) return;
    if (launch.MAIN_WEBVIEW_PAGE_FINISHED.load()) {
      LOG.warn("[startup] frontend-ready event was late or missed after page load; showing main window from fallback");
      show_main_window(app);
      return;
    }
    launch.SHOULD_SHOW_MAIN_WINDOW_ON_READY.store(true, std::memory_order_release);
    LOG.warn("[startup] main webview still not fully loaded after fallback wait; keeping window hidden to avoid "
             "skeleton startup");
  });
}

void start_visible_launch_watchdog(const shell::AppHandle& app) {
  startup::LaunchState& launch = startup::launch_state(app);
  launch.start_thread([app, &launch] {
    if (!launch.sleep(seconds(20))) return;
    if (!launch.SHOULD_SHOW_MAIN_WINDOW_ON_READY.load()) return;
    // The window is asked on the main thread; the show follows there too.
    (void)app.run_on_main_thread([app] {
      auto window = find_main_window(app);
      if (window) {
        auto visible = window->is_visible();
        if (visible.is_ok() && *visible) return;
      }
      LOG.warn("[startup] visible launch watchdog did not see a main window; forcing recovery show");
      show_main_window(app);
    });
  });
}

}  // namespace brindlow::app
