/*
 * Shows the status-bar icon and its menu through AppIndicator, and reports whether a host that can
 * draw it is on the session bus. The icon turns a list of entries into a GTK menu whose items
 * carry their ids, and a click passes the id to the callback given at creation. The host watch
 * asks once synchronously, then listens for changes, comparing them with the last known state so
 * that repeats are dropped. The two halves share no state, so the icon can exist while no host
 * does.
 */
#include "shell/gtk/gtk_tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cctype>

#include "common/log.h"
#include "common/panic.h"

namespace brindlow::shell::gtk {

namespace {

const logging::Logger LOG("brindlow_app_lib::shell::gtk::gtk_tray");

constexpr const char* DEFAULT_TRAY_ID = "brindlow";
// `set_menu` stores an item's id under this key and `on_activate` reads it back, so both must use
// the same one.
constexpr const char* ITEM_ID_KEY = "brindlow-item-id";
// The bus name status-bar hosts register items with; an item is drawn only
// while someone owns it.
constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
// The query blocks the calling thread, so this bounds the wait; running out of time counts as no
// host.
constexpr int WATCHER_QUERY_TIMEOUT_MS = 1000;

bool watcher_present(GDBusConnection* bus) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", WATCHER_NAME), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, WATCHER_QUERY_TIMEOUT_MS, nullptr, &error);
  if (!reply) {
    LOG.warn("[tray] could not ask the session bus for a status-bar host: {}", error ? error->message : "no reply");
    if (error) g_error_free(error);
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

struct HostWatch {
  std::function<void(bool)> on_change;
  bool present = false;
  guint id = 0;

  void changed(bool now) {
    // The watch's first answer repeats the one asked at start.
    if (now == present) return;
    // Stored before the call, so a handler that panics does not make the next repeat look like a
    // change.
    present = now;
    LOG.info("[tray] status-bar host {}", now ? "appeared" : "went away");
    if (!run_catching_panic([&] { on_change(now); })) LOG.error("[tray] the host-change handler panicked");
  }
};

// "Ctrl+," -> Control+comma: modifiers ("Ctrl", "Shift", "Alt") joined by
// '+' before the key; an unknown modifier or key refuses the accelerator.
bool parse_accelerator(const std::string& text, guint& key, GdkModifierType& mods) {
  // The search starts one character before the end, so a final '+' is taken as the key: "Ctrl++"
  // splits at index 4 into "Ctrl" and "+".
  auto plus = text.rfind('+', text.size() >= 2 ? text.size() - 2 : std::string::npos);
  std::string name = plus == std::string::npos ? text : text.substr(plus + 1);
  if (name.empty()) return false;
  if (name == ",") {
    key = GDK_KEY_comma;
  } else if (name.size() == 1) {
    // Lowering makes "Ctrl+Q" and "Ctrl+q" the same key; Shift comes from its own modifier alone.
    // The cast keeps `tolower` defined for bytes above 127.
    key = gdk_unicode_to_keyval(static_cast<guint32>(std::tolower(static_cast<unsigned char>(name[0]))));
  } else {
    key = gdk_keyval_from_name(name.c_str());
  }
  mods = GdkModifierType(0);
  std::size_t start = 0;
  // A '+' is found at `plus` at the latest, so `end` is never npos here. In "Ctrl+Shift+A" `plus`
  // is 10: "Ctrl" is read from 0, "Shift" from 5, then `start` is 11 and the loop ends.
  while (plus != std::string::npos && start < plus) {
    auto end = text.find('+', start);
    const std::string modifier = text.substr(start, end - start);
    if (modifier == "Ctrl") {
      mods = GdkModifierType(mods | GDK_CONTROL_MASK);
    } else if (modifier == "Shift") {
      mods = GdkModifierType(mods | GDK_SHIFT_MASK);
    } else if (modifier == "Alt") {
      mods = GdkModifierType(mods | GDK_MOD1_MASK);
    } else {
      return false;
    }
    start = end + 1;
  }
  // GDK gives VoidSymbol for a key name it does not know. On a false return `key` and `mods` may
  // already be written, so callers must ignore them.
  return key != 0 && key != GDK_KEY_VoidSymbol;
}

// Owns the indicator reference it is given. Menu items hold a bare `this`, so the object must keep
// its address while its menu can be clicked.
class IndicatorTrayIcon : public TrayIcon {
 public:
  IndicatorTrayIcon(AppIndicator* indicator, std::function<void(const std::string&)> on_menu_event)
      : indicator_(indicator), on_menu_event_(std::move(on_menu_event)) {}
  ~IndicatorTrayIcon() override {
    if (indicator_) g_object_unref(indicator_);
  }

  // Builds a whole new menu on every call instead of changing the old one, so callers pass the
  // complete list of entries.
  Result<void> set_menu(const TrayMenu& menu) override {
    GtkWidget* widget = gtk_menu_new();
    for (const auto& entry : menu.entries) {
      GtkWidget* item = nullptr;
      if (entry.kind == TrayMenuEntry::Kind::Separator) {
        item = gtk_separator_menu_item_new();
      } else {
        item = gtk_menu_item_new_with_label(entry.text.c_str());
        gtk_widget_set_sensitive(item, entry.enabled);
        // The item gets its own copy of the id, freed with it, since `menu` may be gone by the
        // time of a click.
        g_object_set_data_full(G_OBJECT(item), ITEM_ID_KEY, g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(item, "activate", G_CALLBACK(on_activate), this);
        guint key = 0;
        GdkModifierType mods{};
        // Only draws the shortcut beside the label; no key is bound here. A refused accelerator
        // leaves the item usable without the hint.
        if (entry.accelerator && parse_accelerator(*entry.accelerator, key, mods)) {
          if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(item)); label && GTK_IS_ACCEL_LABEL(label)) {
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
          }
        }
      }
      // GTK 3 creates menu items hidden, so without this the entry would not appear.
      gtk_widget_show(item);
      gtk_menu_shell_append(GTK_MENU_SHELL(widget), item);
    }
    // The indicator takes its own reference; the previous menu goes with it.
    app_indicator_set_menu(indicator_, GTK_MENU(widget));
    return ok();
  }

  Result<void> set_icon(const std::filesystem::path& icon) override {
    // Checked first because the indicator call returns no result; on this error the current icon
    // stays.
    if (!std::filesystem::exists(icon)) return err("no such file: " + icon.string());
    app_indicator_set_icon_full(indicator_, icon.c_str(), "Brindlow");
    return ok();
  }

  // The desktop bar draws the picture as given: there is no recolouring.
  Result<void> set_icon_as_template(bool) override { return ok(); }

  Result<void> set_visible(bool visible) override {
    // Passive hides the icon but keeps the indicator and its menu, so showing it again needs no
    // rebuild.
    app_indicator_set_status(indicator_, visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
    return ok();
  }

  // The indicator's title is what status-bar hosts show on hover.
  Result<void> set_tooltip(const std::string& text) override {
    const std::string title = text.empty() ? std::string("Brindlow") : "Brindlow: " + text;
    app_indicator_set_title(indicator_, title.c_str());
    return ok();
  }

 private:
  static void on_activate(GtkMenuItem* item, gpointer data) {
    auto* self = static_cast<IndicatorTrayIcon*>(data);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), ITEM_ID_KEY));
    if (!id || !self->on_menu_event_) return;
    // The string belongs to the item, and the handler may replace the menu. The copy stays valid
    // for the call and the log line after it.
    std::string item_id = id;
    if (!run_catching_panic([&] { self->on_menu_event_(item_id); })) {
      LOG.error("[tray] the handler of menu item {} panicked", item_id);
    }
  }

  AppIndicator* indicator_;
  std::function<void(const std::string&)> on_menu_event_;
};

}  // namespace

std::shared_ptr<void> watch_status_notifier_host(std::function<void(bool present)> on_change) {
  auto watch = std::make_shared<HostWatch>();
  watch->on_change = std::move(on_change);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  watch->present = bus && watcher_present(bus);
  LOG.info("[tray] status-bar host {}", watch->present ? "present" : "absent: the tray icon is not shown anywhere");
  // Called directly because `changed` would drop a value equal to `present`. This first answer is
  // given even when there is no bus.
  run_catching_panic([&] { watch->on_change(watch->present); });
  if (!bus) return watch;
  watch->id = g_bus_watch_name_on_connection(
      bus, WATCHER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) { static_cast<HostWatch*>(data)->changed(true); },
      [](GDBusConnection*, const gchar*, gpointer data) { static_cast<HostWatch*>(data)->changed(false); },
      watch.get(), nullptr);
  // The watch holds its own reference to the connection.
  g_object_unref(bus);
  // The bus watch ends with the handle, before the state it points at.
  return std::shared_ptr<void>(watch.get(), [watch](void*) {
    if (watch->id) g_bus_unwatch_name(watch->id);
  });
}

Result<std::shared_ptr<TrayIcon>> make_indicator_tray_icon(const TrayIconOptions& options) {
  if (!std::filesystem::exists(options.icon)) return err("no such file: " + options.icon.string());
  const std::string id = options.id.empty() ? DEFAULT_TRAY_ID : options.id;
  AppIndicator* indicator =
      app_indicator_new(id.c_str(), options.icon.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!indicator) return err("the indicator could not be created");
  app_indicator_set_title(indicator, "Brindlow");
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  // The icon takes over the reference from `app_indicator_new` and releases it when destroyed.
  auto icon = std::make_shared<IndicatorTrayIcon>(indicator, options.on_menu_event);
  // An indicator shows nothing without a menu; an empty one stands in until
  // the first real menu arrives.
  BRINDLOW_TRY(icon->set_menu(TrayMenu{}));
  return std::shared_ptr<TrayIcon>(icon);
}

}  // namespace brindlow::shell::gtk
