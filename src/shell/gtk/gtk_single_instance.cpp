#include "shell/gtk/gtk_single_instance.h"

#include <gio/gio.h>

#include "common/logging/log.h"
#include "common/panic.h"

namespace brindlow::shell::gtk {

namespace {

const logging::Logger LOG("brindlow_app_lib::shell::gtk::gtk_single_instance");

struct Claimed {
  GApplication* application = nullptr;
  SecondLaunchHandler handler;
  ~Claimed() {
    if (application) g_object_unref(application);
  }
};

gint on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
  auto* claimed = static_cast<Claimed*>(data);
  gint argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> args;
  for (gint i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  g_strfreev(argv);
  const gchar* cwd = g_application_command_line_get_cwd(command_line);
  std::string directory = cwd ? cwd : "";
  if (claimed->handler && !run_catching_panic([&] { claimed->handler(args, directory); })) {
    LOG.error("[single-instance] the second-launch handler panicked");
  }
  return 0;
}

}  // namespace

std::vector<std::string> own_arguments(const std::vector<std::string>& configured) {
  if (!configured.empty()) return configured;
  std::vector<std::string> args;
  gchar* contents = nullptr;
  gsize length = 0;
  if (g_file_get_contents("/proc/self/cmdline", &contents, &length, nullptr)) {
    for (gsize at = 0; at < length;) {
      std::string arg(contents + at);
      at += arg.size() + 1;
      args.push_back(std::move(arg));
    }
    g_free(contents);
  }
  if (args.empty()) args.emplace_back("brindlow");
  return args;
}

Result<InstanceClaim> claim_session_bus_instance(const std::string& app_id, const std::vector<std::string>& args,
                                                 SecondLaunchHandler handler) {
  if (!g_application_id_is_valid(app_id.c_str())) return err("invalid application id " + app_id);
  auto claimed = std::make_shared<Claimed>();
  claimed->handler = std::move(handler);
  claimed->application = g_application_new(app_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(claimed->application, "command-line", G_CALLBACK(on_command_line), claimed.get());
  GError* error = nullptr;
  if (!g_application_register(claimed->application, nullptr, &error)) {
    std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return err("could not register on the session bus: " + message);
  }
  if (!g_application_get_is_remote(claimed->application)) {
    return InstanceClaim{InstanceRole::Primary, std::static_pointer_cast<void>(claimed)};
  }
  // The running process serves the command line; its answer ends ours.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  g_application_run(claimed->application, static_cast<int>(copy.size()), argv.data());
  return InstanceClaim{InstanceRole::Forwarded, nullptr};
}

}  // namespace brindlow::shell::gtk
