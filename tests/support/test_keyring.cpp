/*
 * Restarts, locks and unlocks the session's keyring daemon so that tests can put the Secret
 * Service into a known state. Each D-Bus operation opens its own connection through session_bus
 * and sends its requests through call, which turns a failure into a null reply plus a message. The
 * public functions that change state return an empty string on success and the reason otherwise.
 * Restarting goes through a shell command instead, and then watches the bus name until another
 * process owns it.
 */
#include "support/test_keyring.h"

#include <gio/gio.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "support/subprocess.h"

namespace brindlow::testing {
namespace {

constexpr const char* SERVICE = "org.freedesktop.secrets";
constexpr const char* SERVICE_PATH = "/org/freedesktop/secrets";
constexpr const char* LOGIN = "/org/freedesktop/secrets/collection/login";

struct Unref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// A private connection, so nothing here shares state with the code under test.
std::unique_ptr<GDBusConnection, Unref> session_bus(std::string& error) {
  // GLib fills this only on failure and hands over ownership, so the message is copied out before
  // the error is freed.
  GError* raw = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
  if (!address) {
    error = raw ? raw->message : "no session bus";
    if (raw) g_error_free(raw);
    return nullptr;
  }
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw);
  g_free(address);
  if (!bus) {
    error = raw ? raw->message : "no session bus";
    if (raw) g_error_free(raw);
  }
  return std::unique_ptr<GDBusConnection, Unref>(bus);
}

// Takes over a floating args value, as g_variant_new returns it, so callers do not free it. The
// call blocks for at most 10 seconds, and error is written only when the result is null.
Variant call(GDBusConnection* bus, const char* dest, const char* path, const char* interface, const char* method,
             GVariant* args, std::string& error) {
  GError* raw = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, dest, path, interface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000,
                                  nullptr, &raw);
  if (!reply) {
    error = raw ? raw->message : "no reply";
    if (raw) g_error_free(raw);
  }
  return Variant(reply);
}

}  // namespace

// Asks the bus itself which process owns the Secret Service name. Zero means that there is no
// owner or that the bus could not be asked.
unsigned keyring_daemon_pid() {
  std::string error;
  auto bus = session_bus(error);
  if (!bus) return 0;
  Variant reply = call(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "GetConnectionUnixProcessID", g_variant_new("(s)", SERVICE), error);
  if (!reply) return 0;
  guint32 pid = 0;
  g_variant_get(reply.get(), "(u)", &pid);
  return pid;
}

std::string restart_keyring_daemon() {
  // Read before the replacement starts, because a changed process id is the only sign that the new
  // daemon has taken over. If no daemon was running this is 0, and any nonzero id then counts.
  const unsigned before = keyring_daemon_pid();
  // printf %s sends the password without a trailing newline, which would otherwise reach the
  // daemon as part of its input.
  auto started = run_process({"/bin/sh", "-c",
                              std::string("printf %s '") + TEST_KEYRING_PASSWORD +
                                  "' | gnome-keyring-daemon --replace --unlock --components=secrets"});
  if (started.exit_code != 0) return "gnome-keyring-daemon --replace failed: " + started.err;
  // The new daemon takes the name over as it starts; bounded, since a
  // daemon that never comes is the failure to report.
  for (int i = 0; i < 200; ++i) {
    const unsigned now = keyring_daemon_pid();
    // The name can have no owner for a moment between the two daemons, so 0 means keep waiting;
    // 200 looks 50 ms apart give about 10 seconds.
    if (now != 0 && now != before) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "the restarted keyring daemon never took the Secret Service name";
}

std::string lock_login_keyring() {
  std::string error;
  auto bus = session_bus(error);
  if (!bus) return error;
  // The ^ao format reads a C array of object paths up to its null terminator.
  const char* objects[] = {LOGIN, nullptr};
  Variant reply = call(bus.get(), SERVICE, SERVICE_PATH, "org.freedesktop.Secret.Service", "Lock",
                       g_variant_new("(^ao)", objects), error);
  return reply ? std::string() : error;
}

std::string unlock_login_keyring() {
  std::string error;
  auto bus = session_bus(error);
  if (!bus) return error;
  // A plain session carries the password as it is; it lives as long as
  // this connection, which makes both calls.
  Variant opened = call(bus.get(), SERVICE, SERVICE_PATH, "org.freedesktop.Secret.Service", "OpenSession",
                        g_variant_new("(sv)", "plain", g_variant_new_string("")), error);
  if (!opened) return error;
  GVariant* output = nullptr;
  const gchar* session = nullptr;
  // The & makes session a borrowed pointer into opened, which must therefore stay alive until the
  // secret is built. The v item comes back as a reference of its own and is released separately.
  g_variant_get(opened.get(), "(v&o)", &output, &session);
  if (output) g_variant_unref(output);
  const char* password = TEST_KEYRING_PASSWORD;
  // The tuple holds the session path, empty parameters, the password bytes and a content type. The
  // password's length comes from strlen, so its terminating zero is not sent.
  GVariant* secret =
      g_variant_new("(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
                    g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password, std::strlen(password), 1), "text/plain");
  // The @ in the format inserts the finished secret tuple as it is and takes over its floating
  // reference, so secret needs no unref here.
  Variant unlocked = call(bus.get(), SERVICE, SERVICE_PATH, "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                          "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", LOGIN, secret), error);
  return unlocked ? std::string() : error;
}

}  // namespace brindlow::testing
