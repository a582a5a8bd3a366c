// The caret's text over the accessibility bus (AT-SPI), spoken with GDBus on
// a connection of our own: the toolkit's bridge in this process keeps its
// own, and a private connection may be used from any thread. The active
// window of each program is asked for its focused object, which must be
// editable text; the few characters before its caret are read.
#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/log.h"
#include "os/caret_text.h"

namespace brindlow::os {

namespace {

const logging::Logger LOG("brindlow_app_lib::insertion");

// The protocol's values (the state bits, the collection's match and order).
constexpr int STATE_ACTIVE = 1;
constexpr int STATE_EDITABLE = 7;
constexpr int STATE_FOCUSED = 12;
constexpr int MATCH_ALL = 1;
constexpr unsigned SORT_CANONICAL = 1;

constexpr const char* REGISTRY = "org.a11y.atspi.Registry";
constexpr const char* ROOT_PATH = "/org/a11y/atspi/accessible/root";
constexpr const char* ACCESSIBLE = "org.a11y.atspi.Accessible";
// Each request; a program that does not answer in this time is passed over.
constexpr int CALL_TIMEOUT_MS = 250;
// Enough to tell an empty field, white space and a sentence's end.
constexpr int CHARACTERS_READ = 8;

// An accessible object is addressed by both the bus name of its program and a path within it, so
// the two travel together. The strings are copies and outlive the reply they came from.
struct Object {
  std::string bus;
  std::string path;
};

// Drops one reference, which suits whole replies as well as the values taken out of them, since
// g_variant_get_child_value and g_variant_get_variant each return a new reference.
struct VariantDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Reply = std::unique_ptr<GVariant, VariantDeleter>;

class AtspiCaretText final : public CaretTextSource {
 public:
  ~AtspiCaretText() override {
    if (bus_) g_object_unref(bus_);
  }

  std::optional<std::string> text_before_caret() override {
    std::lock_guard lock(mutex_);
    // `tried_` is set before connecting, so a failed attempt is not repeated: later calls return
    // nullopt at once instead of waiting on the bus again. The lock is held for the whole query,
    // so callers take turns.
    if (!bus_ && !tried_) {
      tried_ = true;
      bus_ = connect();
    }
    if (!bus_) return std::nullopt;
    // The children of the registry's root are the running programs, and their children are the
    // windows.
    std::vector<Object> apps = children({REGISTRY, ROOT_PATH});
    for (const Object& app : apps) {
      for (const Object& window : children(app)) {
        if (!has_state(window, STATE_ACTIVE)) continue;
        std::optional<Object> focused = focused_in(window);
        // The first active window settles the answer. Without an editable focus in it the search
        // ends here rather than trying other windows, whose text would not be where the user
        // types.
        if (!focused || !has_state(*focused, STATE_EDITABLE)) return std::nullopt;
        return text_before(*focused);
      }
    }
    return std::nullopt;
  }

 private:
  // Works in two steps: the session bus tells the address of the accessibility bus, then a
  // connection is opened to that address. The caller owns the result; null means failure, with the
  // reason logged.
  static GDBusConnection* connect() {
    GError* error = nullptr;
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!session) {
      LOG.info("[PASTE] no session bus, so no field tells its text: {}", error ? error->message : "unknown");
      if (error) g_error_free(error);
      return nullptr;
    }
    Reply address(g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                              nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
                                              &error));
    g_object_unref(session);
    if (!address) {
      LOG.info("[PASTE] no accessibility bus, so no field tells its text: {}", error ? error->message : "unknown");
      if (error) g_error_free(error);
      return nullptr;
    }
    const gchar* text = nullptr;
    // `text` is borrowed from `address`, which therefore has to live until the connection below
    // has been made.
    g_variant_get(address.get(), "(&s)", &text);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        text, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
      LOG.info("[PASTE] the accessibility bus did not answer: {}", error ? error->message : "unknown");
      if (error) g_error_free(error);
    }
    return bus;
  }

  // Gives null for an error, a timeout or a reply of another type than `type`, so callers may
  // unpack a non-null reply without checking its outer shape. Floating `args` are consumed by the
  // call; null means no arguments.
  Reply call(const Object& on, const char* interface, const char* method, GVariant* args, const char* type) {
    GError* error = nullptr;
    Reply reply(g_dbus_connection_call_sync(bus_, on.bus.c_str(), on.path.c_str(), interface, method, args,
                                            G_VARIANT_TYPE(type), G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS,
                                            nullptr, &error));
    if (error) g_error_free(error);
    return reply;
  }

  // "&s" and "&o" lend pointers into `list`; building each Object copies them, so the result may
  // outlive the reply.
  static std::vector<Object> objects(GVariant* list) {
    std::vector<Object> out;
    GVariantIter iter;
    g_variant_iter_init(&iter, list);
    const gchar* bus = nullptr;
    const gchar* path = nullptr;
    while (g_variant_iter_next(&iter, "(&s&o)", &bus, &path)) out.push_back({bus, path});
    return out;
  }

  std::vector<Object> children(const Object& of) {
    Reply reply = call(of, ACCESSIBLE, "GetChildren", nullptr, "(a(so))");
    if (!reply) return {};
    Reply list(g_variant_get_child_value(reply.get(), 0));
    return objects(list.get());
  }

  // The states come as a bit set in 32-bit words. STATE_FOCUSED, 12, is word 0, mask 1 << 12; a
  // state 33 would be word 1, mask 1 << 1. A word beyond the array, like a failed call, counts as
  // the state not being set.
  bool has_state(const Object& of, int state) {
    Reply reply = call(of, ACCESSIBLE, "GetState", nullptr, "(au)");
    if (!reply) return false;
    Reply words(g_variant_get_child_value(reply.get(), 0));
    gsize count = 0;
    const auto* bits = static_cast<const guint32*>(g_variant_get_fixed_array(words.get(), &count, sizeof(guint32)));
    const auto word = static_cast<gsize>(state / 32);
    return word < count && (bits[word] & (1u << (state % 32))) != 0;
  }

  // Lets the program search its own window in one request, instead of walking the tree over the
  // bus object by object. A program that does not answer the Collection interface yields nullopt.
  std::optional<Object> focused_in(const Object& window) {
    GVariantBuilder states;
    g_variant_builder_init(&states, G_VARIANT_TYPE("ai"));
    // The same bit layout as in has_state: FOCUSED lies in the first word, and the second stays
    // zero.
    g_variant_builder_add(&states, "i", 1 << STATE_FOCUSED);
    g_variant_builder_add(&states, "i", 0);
    GVariantBuilder roles;
    g_variant_builder_init(&roles, G_VARIANT_TYPE("ai"));
    for (int i = 0; i < 4; ++i) g_variant_builder_add(&roles, "i", 0);
    // A null stands for an empty array, so attributes and interfaces set no condition. This call
    // consumes both builders, and the floating rule is in turn consumed by the request below.
    GVariant* rule = g_variant_new("(aiia{ss}iaiiasib)", &states, MATCH_ALL, nullptr, MATCH_ALL, &roles, MATCH_ALL,
                                   nullptr, MATCH_ALL, FALSE);
    Reply reply = call(window, "org.a11y.atspi.Collection", "GetMatches",
                       g_variant_new("(@(aiia{ss}iaiiasib)uib)", rule, SORT_CANONICAL, 1, TRUE), "(a(so))");
    if (!reply) return std::nullopt;
    Reply list(g_variant_get_child_value(reply.get(), 0));
    std::vector<Object> found = objects(list.get());
    if (found.empty()) return std::nullopt;
    return found.front();
  }

  // Nullopt means the text is unknown, while an empty string means the caret is known to stand at
  // the start; callers can tell the two apart.
  std::optional<std::string> text_before(const Object& field) {
    Reply caret = call(field, "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", "org.a11y.atspi.Text", "CaretOffset"), "(v)");
    if (!caret) return std::nullopt;
    Reply boxed(g_variant_get_child_value(caret.get(), 0));
    Reply value(g_variant_get_variant(boxed.get()));
    // The "(v)" asked for fixes only the outer type, so the value inside the variant is checked
    // before it is read as an integer.
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_INT32)) return std::nullopt;
    const gint32 offset = g_variant_get_int32(value.get());
    if (offset < 0) return std::nullopt;
    if (offset == 0) return std::string();
    // With the caret at 20 this asks for characters 12 to 20; at 3 the start is held at 0, giving
    // 0 to 3.
    Reply text = call(field, "org.a11y.atspi.Text", "GetText",
                      g_variant_new("(ii)", std::max(0, offset - CHARACTERS_READ), offset), "(s)");
    if (!text) return std::nullopt;
    const gchar* read = nullptr;
    g_variant_get(text.get(), "(&s)", &read);
    return std::string(read ? read : "");
  }

  std::mutex mutex_;
  // Both this and `bus_` are touched under `mutex_`, except in the destructor.
  bool tried_ = false;
  GDBusConnection* bus_ = nullptr;
};

}  // namespace

std::shared_ptr<CaretTextSource> make_system_caret_text_source() { return std::make_shared<AtspiCaretText>(); }

}  // namespace brindlow::os
