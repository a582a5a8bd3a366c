#include "app/shell_assembly.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "common/log.h"
#include "common/panic.h"
#include "common/runtime.h"
#include "app/browser_auth.h"
#include "app/command_registry.h"
#include "app/embedded_pages.h"
#include "command_kit/invoke_handler.h"
#include "app/launch.h"
#include "app/main_window.h"
#include "app/models_folder_watch.h"
#include "app/quit.h"
#include "app/shell_plugins.h"
#include "app/startup_crash.h"
#include "common/product.h"
#include "speech/model.h"
#include "os/desktop_session.h"
#include "os/caret_text.h"
#include "os/focused_window.h"
#include "os/json_file_store.h"
#include "os/secret_store.h"
#include "os/system_info.h"
#include "security/secret_store.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/gtk_single_instance.h"
#include "shell/gtk/gtk_tray.h"
#include "tray/tray_host.h"

namespace brindlow::app {

namespace {

const logging::Logger LOG("brindlow_app_lib");

constexpr std::size_t APP_CONTEXT_STACK_BYTES = 8 * 1024 * 1024;

struct ContextBuild {
  std::function<shell::ShellConfig()> make;
  std::optional<shell::ShellConfig> made;
  bool panicked = false;
};

void* build_context_on_thread(void* data) {
  auto* build = static_cast<ContextBuild*>(data);
  try {
    build->made = build->make();
  } catch (...) {
    build->panicked = true;
  }
  return nullptr;
}

}  // namespace

shell::ShellConfig build_app_context_on_large_stack(std::function<shell::ShellConfig()> make) {
  ContextBuild build{std::move(make), std::nullopt, false};
  pthread_attr_t attributes;
  pthread_t thread;
  bool started = pthread_attr_init(&attributes) == 0;
  started = started && pthread_attr_setstacksize(&attributes, APP_CONTEXT_STACK_BYTES) == 0 &&
            pthread_create(&thread, &attributes, build_context_on_thread, &build) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) panic("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (build.panicked || !build.made) {
    std::fprintf(stderr, "creating the generated application context panicked\n");
    std::fflush(stderr);
    std::_Exit(101);
  }
  return std::move(*build.made);
}

// How often the settings ask a keyring that is locked or gone again.
constexpr std::chrono::seconds KEYRING_RETRY_INTERVAL{3};

SetupEnvironment desktop_setup_environment(const AppPaths& paths) {
  SetupEnvironment env;
  env.paths = paths;
  auto clock = Clock::real();
  settings::SettingsStoreContext context{
      std::make_shared<os::JsonStoreRegistry>(paths.data_dir, clock),
      std::make_shared<security::SecureStore>(os::make_system_secret_store(security::SECURE_STORE_SERVICE), clock),
      paths,
      os::make_system_info(),
      clock,
      PRODUCT_VERSION,
      [](std::string_view id) { return speech::canonical_model_id(id); },
      KEYRING_RETRY_INTERVAL};
  auto store = std::make_shared<settings::SettingsStore>(std::move(context));
  env.settings_store = store;
  env.settings = settings::store_settings_access(store);
  env.clipboard = os::make_system_clipboard();
  env.key_synth_factory = os::make_system_key_synth_factory(clock);
  env.focused_windows = os::make_system_focused_window_source();
  env.caret_text = os::make_system_caret_text_source();
  env.wayland_session = os::is_wayland_session();
  env.key_source_factory = [] { return os::make_system_key_source(); };
  env.global_shortcuts = os::make_system_global_shortcuts();
  auto host = os::make_pulse_host();
  if (host.is_ok()) {
    env.audio_host = std::move(host).value();
  } else {
    env.audio_host_error = host.error();
  }
  auto system_audio = os::make_linux_system_audio();
  if (system_audio.is_ok()) env.system_audio = std::move(system_audio).value();
  return env;
}

namespace {

struct StatusBarHostWatchHandle {
  std::shared_ptr<void> watch;
};

// Whether the tray icon is drawn anywhere decides what closing the main
// window means; the state follows the hosts as they come and go.
void follow_status_bar_host(const shell::AppHandle& app, const StatusBarHostWatch& watch_host) {
  auto host = std::make_shared<tray::TrayHostState>();
  // Registered before the watch's first answer, which the page is told of.
  app.manage(host);
  auto watch = watch_host([app, host](bool present) {
    host->present = present;
    tray::announce_main_window_close_quits(app);
  });
  app.manage(std::make_shared<StatusBarHostWatchHandle>(StatusBarHostWatchHandle{std::move(watch)}));
}

}  // namespace

shell::ShellConfig desktop_shell_config(const app::cli::CliArgs& cli, SetupEnvironment env,
                                        StatusBarHostWatch watch_host) {
  if (!watch_host) watch_host = shell::gtk::watch_status_notifier_host;
  shell::ShellConfig config;
  config.assets = embedded_pages();
  config.plugins = shell_plugins();

  SetupFlags flags{cli.start_hidden, cli.no_tray, cli.debug};
  config.on_page_load = [](const shell::AppHandle& app, const shell::PageLoadEvent& event) {
    // By its first page the web engine has put its own fault handlers over
    // the program's, without a signal stack of their own.
    if (event.stage == shell::PageLoadStage::Finished) reassert_fatal_signal_handlers();
    handle_page_load(app, event);
  };
  config.setup = [flags, env = std::move(env),
                  watch_host = std::move(watch_host)](const shell::AppHandle& app) -> Result<void> {
    BRINDLOW_TRY(setup_app(app, flags, env));
    start_models_folder_watch(app);
    follow_status_bar_host(app, watch_host);
    if (env.settings_store) {
      // Measuring the machine reads system files; it must not hold up the
      // first window, so it runs once on a thread of its own.
      std::thread([app] { run_catching_panic([&] { settings::refresh_adaptive_profile_in_background(app); }); })
          .detach();
    }
    app.listen("desktop-ui-ready", [app](const shell::FrontendEvent&) { on_desktop_ui_ready(app); });
    app.listen("desktop-auth-ready", [app](const shell::FrontendEvent&) { on_desktop_auth_ready(app); });
    // The page's Quit and Ctrl+Q: the same road as the tray's Quit.
    app.listen("quit-requested", [app](const shell::FrontendEvent&) { handle_tray_menu_event(app, "quit"); });
    return ok();
  };
  config.on_window_event = handle_window_event;
  config.on_run_event = handle_run_event;
  // A recording is kept at a log-out as at a Quit, within the seconds a
  // session manager waits; Ctrl+C in a terminal can wait as long as Quit.
  config.on_termination_signal = [](const shell::AppHandle& app, int signo) {
    quit_once_the_dictation_is_kept(app, signo == SIGINT ? QUIT_DRAIN_LIMIT : SESSION_END_DRAIN_LIMIT);
  };
  return config;
}

struct DesktopInstance {
  std::optional<shell::gtk::InstanceClaim> claim;
};

std::shared_ptr<DesktopInstance> make_desktop_instance() { return std::make_shared<DesktopInstance>(); }

Result<bool> hand_to_running_instance(DesktopInstance& instance) {
  auto claim = shell::gtk::claim_session_bus_name(BUNDLE_IDENTIFIER, shell::gtk::own_arguments({}));
  if (claim.is_err()) return std::move(claim).take_error();
  const bool forwarded = claim->role == shell::InstanceRole::Forwarded;
  instance.claim = std::move(claim).value();
  return forwarded;
}

Result<int> build_and_run_desktop_shell(const app::cli::CliArgs& cli, const AppPaths& paths,
                                        std::shared_ptr<DesktopInstance> instance) {
  shell::ShellConfig config =
      build_app_context_on_large_stack([&] { return desktop_shell_config(cli, desktop_setup_environment(paths)); });
  // The links the desktop opened this first instance with; later ones come
  // with second launches.
  std::vector<std::string> links;
  const std::vector<std::string> args = shell::gtk::own_arguments({});
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].rfind(std::string(DEEP_LINK_SCHEME) + "://", 0) == 0) links.push_back(args[i]);
  }
  if (!links.empty()) {
    config.setup = [setup = std::move(config.setup), links](const shell::AppHandle& app) -> Result<void> {
      BRINDLOW_TRY(setup(app));
      handle_deep_link_urls(app, links);
      return ok();
    };
  }
  if (instance && instance->claim) {
    config.claim_single_instance = [instance](const std::string&,
                                              shell::SecondLaunchHandler handler) -> Result<shell::InstanceRole> {
      // Without a bus the program runs alone; the plug-in says so.
      if (!instance->claim->without_bus.empty()) return err(instance->claim->without_bus);
      shell::gtk::serve_second_launches(*instance->claim, std::move(handler));
      return instance->claim->role;
    };
  }
  auto built = shell::gtk::build_gtk_shell(std::move(config));
  if (built.is_err()) return std::move(built).take_error();
  std::shared_ptr<shell::gtk::GtkShell> gtk = std::move(built).value();
  shell::AppHandle app(gtk);

  // Commands with long blocking work (model downloads) hand it to the
  // runtime's blocking pool. Detached threads (an overlay step, a quit's
  // wait, a late save) hold the shell past this function and ask it for
  // the runtime: like the clock they sleep on, it is never destroyed, or
  // such a thread would reach a runtime gone with this frame.
  auto* const runtime = new AsyncRuntime();
  app.manage(std::shared_ptr<AsyncRuntime>(runtime, [](AsyncRuntime*) {}));
  command_kit::CommandDispatcher dispatcher(app, runtime, registered_commands(paths));
  gtk->set_command_handler([&dispatcher](shell::CommandCall&& call) { return dispatcher.invoke_handler(std::move(call)); });
  app.manage(std::make_shared<app::cli::CliArgs>(cli));

  int code = gtk->run();
  gtk->set_command_handler(nullptr);
  runtime->shutdown();
  if (const int signo = gtk->ending_signal()) {
    // The exit steps have run; whoever sent the signal sees the process end
    // by it, as it would have without the orderly exit.
    logging::flush_all();
    std::signal(signo, SIG_DFL);
    std::raise(signo);
  }
  return code;
}

}  // namespace brindlow::app
