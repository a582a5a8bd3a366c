#include "shell/gtk/gtk_shell.h"

#include "shell/gtk/gtk_shell_impl.h"

#include <gtk/gtk.h>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstring>

#include "common/log.h"
#include "common/panic.h"
#include "shell/gtk/gtk_single_instance.h"
#include "shell/gtk/gtk_tray.h"

// Exported by the JavaScript engine's library without a public header.
extern "C" bool JSConfigureSignalForGC(int signal_number);

namespace brindlow::shell::gtk {

bool set_engine_collector_signal(int signal_number) { return JSConfigureSignalForGC(signal_number); }

namespace {

const logging::Logger LOG("brindlow_app_lib::shell::gtk::gtk_shell");

// A task holds its shell's end-of-loop flag, which lives as long as the
// shell does.
struct PostedTask {
  std::weak_ptr<const std::atomic<bool>> loop_ended;
  std::function<void()> fn;
};

gboolean run_posted(gpointer data) {
  auto* task = static_cast<PostedTask*>(data);
  // Tasks wait in the process's default context: one its own loop did not
  // reach before it ended would run in the next shell's loop (tests build
  // several in one process), with what it refers to long gone.
  auto ended = task->loop_ended.lock();
  if (!ended || ended->load()) return G_SOURCE_REMOVE;
  if (!run_catching_panic(task->fn)) LOG.error("[shell] a main-thread task panicked");
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<PostedTask*>(data); }

gboolean on_setup_idle(gpointer data) {
  auto* impl = static_cast<GtkShell::Impl*>(data);
  impl->setup_source = 0;
  AppHandle app = impl->app();
  if (impl->config.setup) {
    Result<void> setup = ok();
    if (!run_catching_panic([&] { setup = impl->config.setup(app); })) setup = err("the setup step panicked");
    if (setup.is_err()) {
      impl->setup_failure = setup.error();
      g_main_loop_quit(impl->loop);
      return G_SOURCE_REMOVE;
    }
  }
  if (impl->config.on_run_event) run_catching_panic([&] { impl->config.on_run_event(app, RunEvent::Ready); });
  return G_SOURCE_REMOVE;
}

}  // namespace

Result<void> GtkShell::Impl::post(std::function<void()> task) {
  if (loop_ended) return err("event loop has ended");
  if (on_main_thread()) {
    task();
    return ok();
  }
  // Always queued for the loop: an invoke would run the task at once on
  // this thread whenever no loop holds the context (before the run, after
  // it), away from the thread that owns the windows.
  std::shared_ptr<const std::atomic<bool>> ended(shared_from_this(), &loop_ended);
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new PostedTask{ended, std::move(task)}, free_posted);
  return ok();
}

GtkShell::GtkShell() : impl_(std::make_shared<Impl>()) {}

GtkShell::~GtkShell() {
  impl_->loop_ended = true;
  impl_->tearing_down = true;
  if (impl_->on_main_thread()) {
    std::vector<GtkWidget*> open;
    for (auto& [label, entry] : impl_->windows) open.push_back(entry->window);
    for (GtkWidget* window : open) gtk_widget_destroy(window);
  }
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_signal_handlers_disconnect_by_data(settings, impl_.get());
  }
  if (impl_->loop) g_main_loop_unref(impl_->loop);
  if (impl_->context) g_object_unref(impl_->context);
}

ListenerId GtkShell::listen(const std::string& event, EventListener listener) {
  std::lock_guard lock(impl_->mutex);
  ListenerId id = impl_->next_listener++;
  impl_->listeners[id] = {event, std::move(listener)};
  return id;
}

void GtkShell::unlisten(ListenerId id) {
  std::lock_guard lock(impl_->mutex);
  impl_->listeners.erase(id);
}

Result<void> GtkShell::run_on_main_thread(std::function<void()> task) { return impl_->post(std::move(task)); }

bool GtkShell::is_main_thread() const { return impl_->on_main_thread(); }

void GtkShell::exit(int code) {
  std::weak_ptr<Impl> weak = impl_;
  (void)impl_->post([weak, code] {
    auto impl = weak.lock();
    if (!impl || impl->exiting.exchange(true)) return;
    impl->exit_code = code;
    AppHandle app = impl->app();
    if (impl->config.on_run_event) {
      run_catching_panic([&] { impl->config.on_run_event(app, RunEvent::ExitRequested); });
      run_catching_panic([&] { impl->config.on_run_event(app, RunEvent::Exit); });
    }
    // The threads waiting on a dialog are joined after the loop.
    impl->close_open_choices();
    if (impl->loop) g_main_loop_quit(impl->loop);
  });
}

void GtkShell::restart() {
  std::vector<std::string> argv = impl_->config.argv;
  if (argv.empty()) {
    // Without the arguments in the config, the kernel's record of them serves.
    GError* read_error = nullptr;
    gchar* contents = nullptr;
    gsize length = 0;
    if (g_file_get_contents("/proc/self/cmdline", &contents, &length, &read_error)) {
      for (gsize at = 0; at < length;) {
        std::string arg(contents + at);
        at += arg.size() + 1;
        argv.push_back(std::move(arg));
      }
      g_free(contents);
    } else if (read_error) {
      g_error_free(read_error);
    }
  }
  std::vector<std::string> args{"/proc/self/exe"};
  for (std::size_t i = 1; i < argv.size(); ++i) args.push_back(argv[i]);
  std::vector<char*> raw;
  for (auto& a : args) raw.push_back(a.data());
  raw.push_back(nullptr);
  GError* error = nullptr;
  // It sets the pages' engine option itself, and would otherwise take it
  // for the person's own.
  char** environment = environment_for_programs_opened();
  if (!g_spawn_async(nullptr, raw.data(), environment, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    LOG.error("[shell] restart failed: {}", error ? error->message : "unknown error");
    if (error) g_error_free(error);
  }
  g_strfreev(environment);
  exit(0);
}

void GtkShell::set_command_handler(CommandHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->command_handler = std::move(handler);
}

int GtkShell::run() {
  if (!is_main_thread()) panic("the shell's loop must run on the thread that built it");
  impl_->loop = g_main_loop_new(nullptr, FALSE);
  impl_->setup_source = g_idle_add(on_setup_idle, impl_.get());
  // A termination signal takes the same road as a quit, so a recording is
  // kept and the exit steps (undoing the output mute, resuming paused
  // players) run; the caller then ends the process by the signal. A hang-up
  // (the terminal or the session gone) is one too.
  const std::weak_ptr<Impl> weak = impl_;
  auto on_termination = [](gpointer data) -> gboolean {
    auto* request = static_cast<std::pair<std::weak_ptr<Impl>, int>*>(data);
    auto impl = request->first.lock();
    auto self = impl ? impl->self.lock() : nullptr;
    if (!self) return G_SOURCE_CONTINUE;
    const int signo = request->second;
    const bool first = impl->ending_signal == 0;
    if (first) impl->ending_signal = signo;
    LOG.info("[shell] received {} ({}){}", sigabbrev_np(signo) ? std::string("SIG") + sigabbrev_np(signo) : "a signal",
             signo, first ? "" : " again: exiting now");
    if (first && impl->config.on_termination_signal) {
      const AppHandle app = impl->app();
      if (run_catching_panic([&] { impl->config.on_termination_signal(app, signo); })) return G_SOURCE_CONTINUE;
    }
    self->exit(128 + signo);
    return G_SOURCE_CONTINUE;
  };
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add_full(G_PRIORITY_HIGH, signo, on_termination, new std::pair<std::weak_ptr<Impl>, int>(weak, signo),
                           [](gpointer data) { delete static_cast<std::pair<std::weak_ptr<Impl>, int>*>(data); });
  }
  // An exit asked for before the loop started ends it as soon as it runs.
  if (!impl_->exiting) g_main_loop_run(impl_->loop);
  impl_->loop_ended = true;
  impl_->close_open_choices();
  // A loop that ended before its first turn leaves the set-up queued in the
  // process's context, pointing at this shell.
  if (impl_->setup_source) g_source_remove(impl_->setup_source);
  impl_->setup_source = 0;
  if (impl_->setup_failure) panic("Failed to setup app: " + *impl_->setup_failure);
  return impl_->exit_code;
}

int GtkShell::ending_signal() const { return impl_->ending_signal; }

Result<std::shared_ptr<TrayIcon>> GtkShell::create_tray_icon(const TrayIconOptions& options) {
  if (!is_main_thread()) return err("the status-bar icon is made on the main thread");
  return make_indicator_tray_icon(options);
}

Result<InstanceRole> GtkShell::claim_single_instance(const std::string& app_id, SecondLaunchHandler handler) {
  if (!is_main_thread()) return err("the single instance is claimed on the main thread");
  if (impl_->config.claim_single_instance) return impl_->config.claim_single_instance(app_id, std::move(handler));
  auto claim = claim_session_bus_instance(app_id, own_arguments(impl_->config.argv), std::move(handler));
  if (claim.is_err()) return std::move(claim).take_error();
  if (!claim->without_bus.empty()) return err(claim->without_bus);
  if (claim->role == InstanceRole::Primary) impl_->instance = std::move(claim->keep_alive);
  return claim->role;
}

Result<std::shared_ptr<GtkShell>> build_gtk_shell(ShellConfig config) {
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return err(std::string("failed to initialize GTK: cannot open display ") +
               (display && *display ? display : "(DISPLAY is not set)"));
  }
  std::shared_ptr<GtkShell> shell(new GtkShell());
  GtkShell::Impl& impl = *shell->impl_;
  impl.self = shell;
  impl.config = std::move(config);
  if (!impl.config.open_external) impl.config.open_external = default_open_external;
  impl.command_handler = impl.config.command_handler;

  impl.context = new_web_context(impl);

  watch_desktop_theme(impl);

  AppHandle app(std::static_pointer_cast<Shell>(shell));
  for (const auto& plugin : impl.config.plugins) {
    Result<void> ready = ok();
    if (plugin.init && !run_catching_panic([&] { ready = plugin.init(app); })) ready = err("panicked");
    if (ready.is_err()) return err("plugin " + plugin.name + ": " + ready.error());
  }
  return shell;
}

}  // namespace brindlow::shell::gtk

