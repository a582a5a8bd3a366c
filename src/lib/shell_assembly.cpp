/*
 * Puts the desktop application together and runs its event loop. `desktop_setup_environment`
 * builds the system facilities, `desktop_shell_config` wraps them in a setup closure along with
 * the pages, plug-ins and window rules, and `build_and_run_desktop_shell` builds the GTK shell
 * from that configuration. It then registers the async runtime, the command dispatcher and the
 * command line before the loop starts, because the setup step runs once the loop is ready. After
 * the loop ends, the command handler is removed before the runtime is shut down.
 */
#include "lib/shell_assembly.h"

#include <thread>

#include "common/logging/log.h"
#include "common/panic.h"
#include "common/runtime.h"
#include "lib/command_registry.h"
#include "lib/embedded_pages.h"
#include "lib/invoke_handler.h"
#include "lib/shell_plugins.h"
#include "lib/run.h"
#include "managers/model.h"
#include "os/json_file_store.h"
#include "os/secret_store.h"
#include "os/system_info.h"
#include "security/secret_store.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "shell/gtk/gtk_shell.h"

namespace brindlow::lib {

namespace {

const logging::Logger LOG("brindlow_app_lib");

// The label must match the one the page-ready listener looks up, since the window starts invisible
// and that listener shows it.
shell::WindowOptions main_window_options() {
  shell::WindowOptions options;
  options.label = "main";
  options.page = "desktop/index.html";
  options.title = "Brindlow";
  options.width = 1348;
  options.height = 875;
  options.min_width = 760;
  options.min_height = 540;
  options.visible = false;
  options.center = true;
  return options;
}

}  // namespace

// Creates the real facilities. One clock is shared by the settings files, the secret store and the
// key synthesis.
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
      [](std::string_view id) { return managers::canonical_model_id(id); }};
  auto store = std::make_shared<settings::SettingsStore>(std::move(context));
  // The store goes into the environment twice, directly and behind the `settings` access, so that
  // commands and managers work on the same record.
  env.settings_store = store;
  env.settings = store_settings_access(store);
  env.clipboard = os::make_system_clipboard();
  env.key_synth_factory = os::make_system_key_synth_factory(clock);
  auto host = os::make_pulse_host();
  if (host.is_ok()) {
    env.audio_host = std::move(host).value();
  } else {
    // A missing audio host is not an error at this point: its message is kept for the setup step,
    // which reports it when the recording manager cannot be made.
    env.audio_host_error = host.error();
  }
  auto system_audio = os::make_linux_system_audio();
  // A failure here is dropped, and the application starts without the output volume, mute and
  // media functions.
  if (system_audio.is_ok()) env.system_audio = std::move(system_audio).value();
  return env;
}

shell::ShellConfig desktop_shell_config(const cli::CliArgs& cli, SetupEnvironment env) {
  shell::ShellConfig config;
  config.assets = embedded_pages();
  config.plugins = shell_plugins();

  // Until the launch sequencing joins, the main window is made hidden at
  // once and shown when its page reports ready, so no half-drawn window shows.
  SetupFlags flags{cli.start_hidden, cli.no_tray, cli.debug};
  config.setup = [flags, env = std::move(env)](const shell::AppHandle& app) -> Result<void> {
    // An error returns at once, before the profile thread, the listener and the main window exist.
    BRINDLOW_TRY(setup_app(app, flags, env));
    if (env.settings_store) {
      // Measuring the machine reads system files; it must not hold up the
      // first window, so it runs once on a thread of its own.
      std::thread([app] { run_catching_panic([&] { settings::refresh_adaptive_profile_in_background(app); }); })
          .detach();
    }
    // Registered before the window is created, so the page's ready event cannot arrive with nobody
    // listening. The window is looked up by label on each event, and a failed show does not stop
    // the attempt to focus.
    app.listen("desktop-ui-ready", [app](const shell::FrontendEvent&) {
      if (auto window = app.get_window("main")) {
        if (auto shown = window->show(); shown.is_err()) LOG.error("Failed to show window: {}", shown.error());
        if (auto focused = window->set_focus(); focused.is_err()) {
          LOG.error("Failed to focus window: {}", focused.error());
        }
      }
    });
    auto window = app->create_window(main_window_options());
    // A failed window creation is logged and setup still succeeds, so the loop keeps running
    // without a main window.
    if (window.is_err()) LOG.error("Failed to create main window: {}", window.error());
    return ok();
  };
  // Closing a window only hides it; quitting is an explicit act.
  config.on_window_event = [](const shell::AppHandle& app, const shell::WindowEvent& event) {
    if (event.kind != shell::WindowEventKind::CloseRequested) return shell::CloseDecision::Allow;
    // The result of hiding is ignored, as the close is prevented either way; a label with no
    // window is skipped.
    if (auto window = app.get_window(event.label)) (void)window->hide();
    return shell::CloseDecision::Prevent;
  };
  return config;
}

Result<int> build_and_run_desktop_shell(const cli::CliArgs& cli, const AppPaths& paths) {
  auto built = shell::gtk::build_gtk_shell(desktop_shell_config(cli, desktop_setup_environment(paths)));
  if (built.is_err()) return std::move(built).take_error();
  std::shared_ptr<shell::gtk::GtkShell> gtk = std::move(built).value();
  shell::AppHandle app(gtk);

  // Declared before the dispatcher, which holds its address, so it is destroyed after it.
  AsyncRuntime runtime;
  // Commands with long blocking work (model downloads) hand it to the
  // runtime's blocking pool; the runtime outlives every command call.
  app.manage(std::shared_ptr<AsyncRuntime>(&runtime, [](AsyncRuntime*) {}));
  CommandDispatcher dispatcher(app, &runtime, registered_commands(paths));
  gtk->set_command_handler([&dispatcher](shell::CommandCall&& call) { return dispatcher.invoke_handler(std::move(call)); });
  app.manage(std::make_shared<cli::CliArgs>(cli));

  int code = gtk->run();
  // The handler refers to the local dispatcher, so it is taken out before that goes away, and no
  // new command can reach the runtime while it shuts down.
  gtk->set_command_handler(nullptr);
  runtime.shutdown();
  return code;
}

}  // namespace brindlow::lib
