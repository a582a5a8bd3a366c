/*
 * Claims the application id on the session bus, or hands this launch's arguments to the process
 * that already owns it. The claim first pings an existing owner, then registers a GApplication,
 * which tells whether this process is primary or remote; a remote one runs the application just to
 * forward its arguments. A primary's claim keeps the application and the launch handler alive
 * together in one shared object. The handler has to be stored on that claim before the main loop
 * runs, or forwarded launches find none.
 */
#include "shell/gtk/gtk_single_instance.h"

#include <gio/gio.h>

#include "common/log.h"
#include "common/panic.h"

namespace brindlow::shell::gtk {

namespace {

const logging::Logger LOG("brindlow_app_lib::shell::gtk::gtk_single_instance");

// The signal handler gets a bare pointer to this object, so it must live as long as the
// application can deliver launches.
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
  // The handler is empty until `serve_second_launches` stores one. A panic stops here, as the
  // caller is GLib's C code, and the waiting launch still gets status 0.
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
      // Arguments end in a zero byte, and GLib adds one after the contents, so the last read stays
      // in bounds. "app\0-x\0" has length 7: `at` goes 0, 4, 7. An empty argument advances by one
      // and is kept.
      std::string arg(contents + at);
      at += arg.size() + 1;
      args.push_back(std::move(arg));
    }
    g_free(contents);
  }
  if (args.empty()) args.emplace_back("brindlow");
  return args;
}

namespace {

// True when the owner of `name` answers a ping in time. The ping is served
// by the owner's bus thread, so an owner busy on its main thread still
// answers; a stopped or hung process does not.
bool owner_answers(GDBusConnection* bus, const std::string& name, std::string& why) {
  GError* error = nullptr;
  // NO_AUTO_START keeps the bus from launching a service for the name. A timeout and an error
  // reply both count as silence.
  GVariant* reply = g_dbus_connection_call_sync(bus, name.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping", nullptr,
                                                nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, OWNER_PING_TIMEOUT_MS,
                                                nullptr, &error);
  if (reply) {
    g_variant_unref(reply);
    return true;
  }
  why = error ? error->message : "no answer";
  if (error) g_error_free(error);
  return false;
}

// A failed query counts as no owner; registration then decides.
bool name_has_owner(GDBusConnection* bus, const std::string& name) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name.c_str()),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

}  // namespace

Result<InstanceClaim> claim_session_bus_name(const std::string& app_id, const std::vector<std::string>& args) {
  if (!g_application_id_is_valid(app_id.c_str())) return err("invalid application id " + app_id);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    InstanceClaim alone;
    alone.without_bus = std::string("no session bus: ") + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return alone;
  }
  std::string silent;
  const bool owner_silent = name_has_owner(bus, app_id) && !owner_answers(bus, app_id, silent);
  g_object_unref(bus);
  if (owner_silent) return err("the running instance does not answer on the session bus: " + silent);

  auto claimed = std::make_shared<Claimed>();
  claimed->application = g_application_new(app_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  // Connected before registering, so a launch cannot arrive ahead of its handler.
  g_signal_connect(claimed->application, "command-line", G_CALLBACK(on_command_line), claimed.get());
  if (!g_application_register(claimed->application, nullptr, &error)) {
    std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return err("could not register on the session bus: " + message);
  }
  if (!g_application_get_is_remote(claimed->application)) {
    return InstanceClaim{InstanceRole::Primary, "", std::static_pointer_cast<void>(claimed)};
  }
  // The running process serves the command line; its answer ends ours.
  std::vector<std::string> copy = args;
  // These pointers reach into `copy`, which must outlive the run. The closing null is not counted
  // in argc.
  std::vector<char*> argv;
  for (auto& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  g_application_run(claimed->application, static_cast<int>(copy.size()), argv.data());
  return InstanceClaim{InstanceRole::Forwarded, "", nullptr};
}

void serve_second_launches(const InstanceClaim& claim, SecondLaunchHandler handler) {
  // Forwarded and bus-less claims have no `keep_alive`, so the handler is dropped.
  if (auto claimed = std::static_pointer_cast<Claimed>(claim.keep_alive)) claimed->handler = std::move(handler);
}

Result<InstanceClaim> claim_session_bus_instance(const std::string& app_id, const std::vector<std::string>& args,
                                                 SecondLaunchHandler handler) {
  auto claim = claim_session_bus_name(app_id, args);
  if (claim.is_ok()) serve_second_launches(*claim, std::move(handler));
  return claim;
}

}  // namespace brindlow::shell::gtk
