#include "shell/gtk/gtk_shell.h"

#include <gtk/gtk.h>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <csignal>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "common/logging/log.h"
#include "common/panic.h"
#include "shell/bridge.h"
#include "shell/gtk/gtk_single_instance.h"
#include "shell/gtk/gtk_tray.h"

// Exported by the JavaScript engine's library without a public header.
extern "C" bool JSConfigureSignalForGC(int signal_number);

namespace brindlow::shell::gtk {

bool set_engine_collector_signal(int signal_number) { return JSConfigureSignalForGC(signal_number); }

namespace {

const logging::Logger LOG("brindlow_app_lib::shell::gtk::gtk_shell");

constexpr const char* BRIDGE_HANDLER = "brindlow";
// How often a page's process looks at its own memory footprint (the web
// engine's default is 30 s).
constexpr double PAGE_MEMORY_POLL_SECONDS = 300.0;

// Pages are ours and tiny: no frames, no plug-ins, nothing fetched from
// elsewhere. Inline script and style stay allowed since the pages use them.
constexpr const char* CONTENT_SECURITY_POLICY =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

// The page side of the bridge. The key lives only in this closure, so a
// frame or script from elsewhere cannot forge a call even if it reaches the
// message channel.
constexpr const char* BRIDGE_SCRIPT_TEMPLATE = R"JS((function () {
  const key = "@KEY@";
  const maxBytes = @MAX_BYTES@;
  const pending = new Map();
  const listeners = new Map();
  let next = 1;
  // The core reads no message beyond its bound and so could not answer it:
  // such a call is refused here with the core's own words. A text of n
  // UTF-16 units is at most 3n bytes of UTF-8, so only a long one is counted.
  const oversized = (text) => {
    if (text.length * 3 <= maxBytes) return null;
    const bytes = new TextEncoder().encode(text).length;
    return bytes > maxBytes ? "@OVERSIZED@".replace("@N@", String(bytes)) : null;
  };
  const wire = (message) => {
    message.key = key;
    return JSON.stringify(message);
  };
  const send = (text) => window.webkit.messageHandlers.brindlow.postMessage(text);
  const api = {
    invoke(name, args) {
      return new Promise((resolve, reject) => {
        const message = { kind: "invoke", id: next++, name };
        // The arguments go inside the message, so the core reads it once.
        // A value JSON cannot hold throws here and rejects the promise
        // before anything is pending.
        if (args instanceof Uint8Array) {
          message.bytes = Array.from(args);
        } else {
          message.args = args === undefined ? {} : args;
        }
        const text = wire(message);
        const refused = oversized(text);
        if (refused) {
          reject("invalid command call: " + refused);
          return;
        }
        pending.set(message.id, { resolve, reject });
        send(text);
      });
    },
    listen(event, callback) {
      if (!listeners.has(event)) listeners.set(event, []);
      listeners.get(event).push(callback);
      return () => {
        const list = listeners.get(event) || [];
        const at = list.indexOf(callback);
        if (at >= 0) list.splice(at, 1);
      };
    },
    emit(event, payload) {
      const text = wire({ kind: "emit", event, payload: payload === undefined ? null : payload });
      const refused = oversized(text);
      if (refused) {
        console.error("event " + event + " not sent: " + refused);
        return;
      }
      send(text);
    },
    __settle(id, ok, value) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) call.resolve(value); else call.reject(value);
    },
    __event(event, payload) {
      for (const callback of (listeners.get(event) || []).slice()) {
        try { callback({ event, payload }); } catch (e) { console.error(e); }
      }
    },
  };
  Object.freeze(api);
  Object.defineProperty(window, "brindlow", { value: api, writable: false, configurable: false });
})();)JS";

std::string random_key() {
  std::random_device device;
  std::string key;
  static constexpr char HEX[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) key.push_back(HEX[device() & 0xf]);
  return key;
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::string command_name_of(const Json& message) {
  auto name = message.find("name");
  return name != message.end() && name->is_string() ? name->get<std::string>() : std::string("(unnamed)");
}

// A failure's text can quote a whole file or reply; the log keeps its start.
constexpr std::size_t LOGGED_FAILURE_BYTES = 600;
std::string bounded_for_log(const std::string& text) {
  if (text.size() <= LOGGED_FAILURE_BYTES) return text;
  std::size_t cut = LOGGED_FAILURE_BYTES;
  // Never in the middle of a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "…";
}

std::string our_prefix() { return std::string(ASSET_ORIGIN) + "/"; }

// GTK has no per-window appearance: every window follows the desktop theme,
// dark when the theme asks for it or its name says so ("Adwaita-dark").
AppTheme desktop_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return AppTheme::Dark;
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  std::string theme = name ? name : "";
  g_free(name);
  for (auto& c : theme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return prefer_dark || theme.find("dark") != std::string::npos ? AppTheme::Dark : AppTheme::Light;
}

}  // namespace

struct WindowEntry {
  GtkShell::Impl* impl = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string key;
  bool allow_foreign_once = false;
};

struct GtkShell::Impl : std::enable_shared_from_this<GtkShell::Impl> {
  ShellConfig config;
  std::weak_ptr<GtkShell> self;
  std::thread::id main_thread = std::this_thread::get_id();
  WebKitWebContext* context = nullptr;
  std::map<std::string, std::unique_ptr<WindowEntry>> windows;  // main thread only
  // The labels of `windows`, for lookups from other threads.
  std::mutex labels_mutex;
  std::set<std::string> live_labels;

  std::mutex mutex;  // guards the members below
  std::map<ListenerId, std::pair<std::string, EventListener>> listeners;
  ListenerId next_listener = 1;
  CommandHandler command_handler;

  GMainLoop* loop = nullptr;
  std::atomic<bool> loop_ended{false};
  std::atomic<bool> exiting{false};
  guint setup_source = 0;     // main thread: the queued set-up, until it runs
  bool tearing_down = false;  // main thread: windows closing with the shell
  int exit_code = 0;
  int ending_signal = 0;  // SIGTERM or SIGINT that ended the loop, else 0
  std::optional<std::string> setup_failure;
  std::shared_ptr<void> instance;  // the claimed bus name, kept for the process

  AppHandle app() { return AppHandle(std::static_pointer_cast<Shell>(self.lock())); }
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }

  Result<void> post(std::function<void()> task);
  void evaluate(WindowEntry& entry, const std::string& script);
  void deliver_event(const std::string& label_filter, bool to_all, const std::string& script);
  void on_bridge_message(WindowEntry& entry, const std::string& text);
  WindowEntry* find(const std::string& label) {
    auto found = windows.find(label);
    return found == windows.end() ? nullptr : found->second.get();
  }
  MonitorInfo describe(GdkMonitor* monitor);
};

namespace {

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

void GtkShell::Impl::evaluate(WindowEntry& entry, const std::string& script) {
  webkit_web_view_evaluate_javascript(entry.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void GtkShell::Impl::deliver_event(const std::string& label_filter, bool to_all, const std::string& script) {
  for (auto& [label, entry] : windows) {
    if (!to_all && label != label_filter) continue;
    const char* uri = webkit_web_view_get_uri(entry->view);
    // A page that is not ours never hears the core.
    if (!uri || !starts_with(uri, our_prefix())) continue;
    evaluate(*entry, script);
  }
}

MonitorInfo GtkShell::Impl::describe(GdkMonitor* monitor) {
  GdkRectangle geometry;
  GdkRectangle work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  const char* model = gdk_monitor_get_model(monitor);
  MonitorInfo info;
  info.name = model ? model : "";
  info.geometry = {geometry.x * scale, geometry.y * scale, geometry.width * scale, geometry.height * scale};
  info.work_area = {work.x * scale, work.y * scale, work.width * scale, work.height * scale};
  info.scale_factor = scale;
  return info;
}

void GtkShell::Impl::on_bridge_message(WindowEntry& entry, const std::string& text) {
  const char* uri_text = webkit_web_view_get_uri(entry.view);
  std::string uri = uri_text ? uri_text : "";
  auto parsed = parse_page_message(text);
  if (!parsed) {
    // Without the message there is no id to answer and no key to trust.
    LOG.warn("[shell] undecodable bridge message in window {}: {}", entry.label, parsed.error());
    return;
  }
  const Json& message = parsed->envelope;
  bool admitted_window = false;
  for (const auto& label : config.command_windows) admitted_window = admitted_window || label == entry.label;
  if (!starts_with(uri, our_prefix()) || !admitted_window || !message.is_object() ||
      !message.contains("key") || message["key"] != entry.key) {
    LOG.warn("[shell] refused a bridge message from {} in window {}", uri, entry.label);
    return;
  }
  const std::string kind = message.value("kind", "");
  if (kind == "emit") {
    FrontendEvent event{message.value("event", ""), message.value("payload", Json()), entry.label};
    std::vector<EventListener> matching;
    {
      std::lock_guard lock(mutex);
      for (const auto& [id, listener] : listeners) {
        if (listener.first == event.name) matching.push_back(listener.second);
      }
    }
    for (const auto& listener : matching) {
      if (!run_catching_panic([&] { listener(event); })) LOG.error("[shell] a listener of {} panicked", event.name);
    }
    return;
  }
  auto id = invoke_id(message);
  if (kind != "invoke" || !id) {
    LOG.warn("[shell] bridge message without a call id in window {}", entry.label);
    return;
  }
  std::weak_ptr<Impl> weak = weak_from_this();
  CommandReply reply([weak, label = entry.label, key = entry.key, id = *id,
                      name = command_name_of(message)](CommandAnswer answer) {
    // The page tells a person what failed in their words; the command's
    // name and the core's own text (a code, often) are kept here.
    if (!answer.ok) LOG.warn("[command] {} failed: {}", name, bounded_for_log(answer.error));
    auto impl = weak.lock();
    if (!impl) return;
    std::string script = settle_script(id, answer);
    (void)impl->post([impl, label, key, script = std::move(script)] {
      WindowEntry* target = impl->find(label);
      // The same label may name a new window by now: its page never asked.
      if (target && target->key == key) impl->evaluate(*target, script);
    });
  });
  CommandHandler handler;
  {
    std::lock_guard lock(mutex);
    handler = command_handler;
  }
  serve_invoke(message, std::move(parsed->args), entry.label, std::move(reply), handler);
}

namespace {

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) {
    LOG.warn("[shell] refused a bridge message that is not text in window {}", entry->label);
    return;
  }
  gchar* text = jsc_value_to_string(value);
  std::string message(text ? text : "");
  g_free(text);
  // A page can send anything; a message of the wrong shape must not take
  // the loop down with it.
  try {
    entry->impl->on_bridge_message(*entry, message);
  } catch (const std::exception& e) {
    LOG.warn("[shell] malformed bridge message in window {}: {}", entry->label, e.what());
  }
}

bool opens_externally(const std::string& uri) {
  return starts_with(uri, "http://") || starts_with(uri, "https://") || starts_with(uri, "mailto:");
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri_text = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = uri_text ? uri_text : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (starts_with(uri, our_prefix())) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    if (entry->allow_foreign_once) {
      entry->allow_foreign_once = false;
      webkit_policy_decision_use(decision);
      return TRUE;
    }
  }
  webkit_policy_decision_ignore(decision);
  if (opens_externally(uri) && webkit_navigation_action_is_user_gesture(action)) {
    const auto& open = entry->impl->config.open_external;
    if (open) open(uri);
  } else {
    LOG.warn("[shell] refused navigation of window {} to {}", entry->label, uri);
  }
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
  const auto& handler = entry->impl->config.on_page_load;
  if (!handler || entry->impl->tearing_down) return;
  const char* uri = webkit_web_view_get_uri(view);
  PageLoadEvent page{entry->label, uri ? uri : "",
                     event == WEBKIT_LOAD_STARTED ? PageLoadStage::Started : PageLoadStage::Finished};
  run_catching_panic([&] { handler(entry->impl->app(), page); });
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  const auto& handler = entry->impl->config.on_window_event;
  if (!handler) return FALSE;
  CloseDecision decision = CloseDecision::Allow;
  run_catching_panic([&] { decision = handler(entry->impl->app(), WindowEvent{entry->label, WindowEventKind::CloseRequested}); });
  return decision == CloseDecision::Prevent ? TRUE : FALSE;
}

// A window another one covers whole is told so, and the web engine then
// stops painting its page. Uncovered without a compositor, the window
// manager only exposes it: the engine has no frame for the exposed parts
// and they stayed blank until something else (the focus) made it paint. So
// the engine never hears of a full cover; a hidden or minimised window
// still stops it, through the map and window-state events it follows.
gboolean on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  if (event->state == GDK_VISIBILITY_FULLY_OBSCURED) return TRUE;
  if (entry->view) gtk_widget_queue_draw(GTK_WIDGET(entry->view));
  return FALSE;
}

gboolean on_focus_change(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  const auto& handler = entry->impl->config.on_window_event;
  if (handler && !entry->impl->tearing_down) {
    bool focused = event->in != 0;
    run_catching_panic([&] {
      handler(entry->impl->app(), WindowEvent{entry->label, focused ? WindowEventKind::Focused : WindowEventKind::Unfocused, focused});
    });
  }
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  GtkShell::Impl* impl = entry->impl;
  std::string label = entry->label;
  auto found = impl->windows.find(label);
  std::unique_ptr<WindowEntry> owned;
  if (found != impl->windows.end() && found->second.get() == entry) {
    owned = std::move(found->second);
    impl->windows.erase(found);
    std::lock_guard lock(impl->labels_mutex);
    impl->live_labels.erase(label);
  }
  if (impl->config.on_window_event && !impl->tearing_down) {
    run_catching_panic([&] { impl->config.on_window_event(impl->app(), WindowEvent{label, WindowEventKind::Destroyed}); });
  }
}

void on_theme_notify(GObject*, GParamSpec*, gpointer data) {
  auto* impl = static_cast<GtkShell::Impl*>(data);
  const auto& handler = impl->config.on_window_event;
  if (!handler || impl->tearing_down) return;
  const AppTheme theme = desktop_theme();
  std::vector<std::string> labels;
  for (const auto& [label, entry] : impl->windows) labels.push_back(label);
  for (const auto& label : labels) {
    WindowEvent event{label, WindowEventKind::ThemeChanged};
    event.theme = theme;
    run_catching_panic([&] { handler(impl->app(), event); });
  }
}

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

class GtkWindowHandle : public Window {
 public:
  GtkWindowHandle(std::weak_ptr<GtkShell::Impl> impl, std::string label) : impl_(std::move(impl)), label_(std::move(label)) {}

  const std::string& label() const override { return label_; }

  Result<void> show() override {
    return with([](WindowEntry& e) { gtk_widget_show(e.window); });
  }
  Result<void> hide() override {
    return with([](WindowEntry& e) { gtk_widget_hide(e.window); });
  }
  Result<void> set_focus() override {
    return with([](WindowEntry& e) { gtk_window_present(GTK_WINDOW(e.window)); });
  }
  Result<void> close() override {
    return with([](WindowEntry& e) { gtk_widget_destroy(e.window); });
  }
  Result<bool> is_visible() override {
    bool visible = false;
    BRINDLOW_TRY(with([&](WindowEntry& e) { visible = gtk_widget_get_visible(e.window); }));
    return visible;
  }
  Result<void> set_size(double width, double height) override {
    return with([&](WindowEntry& e) { gtk_window_resize(GTK_WINDOW(e.window), to_int(width), to_int(height)); });
  }
  Result<void> set_min_size(double width, double height) override {
    return with([&](WindowEntry& e) {
      GdkGeometry hints{};
      hints.min_width = to_int(width);
      hints.min_height = to_int(height);
      gtk_window_set_geometry_hints(GTK_WINDOW(e.window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    });
  }
  Result<void> set_position(double x, double y) override {
    return with([&](WindowEntry& e) { gtk_window_move(GTK_WINDOW(e.window), to_int(x), to_int(y)); });
  }
  Result<void> center() override {
    return with([](WindowEntry& e) {
      GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
      if (!monitor) monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
      if (!monitor) return;
      GdkRectangle work;
      gdk_monitor_get_workarea(monitor, &work);
      int width = 0;
      int height = 0;
      gtk_window_get_size(GTK_WINDOW(e.window), &width, &height);
      gtk_window_move(GTK_WINDOW(e.window), work.x + (work.width - width) / 2, work.y + (work.height - height) / 2);
    });
  }
  Result<void> set_always_on_top(bool on_top) override {
    return with([&](WindowEntry& e) { gtk_window_set_keep_above(GTK_WINDOW(e.window), on_top); });
  }
  Result<void> set_ignore_cursor_events(bool ignore) override {
    return with([&](WindowEntry& e) {
      GdkWindow* gdk = gtk_widget_get_window(e.window);
      if (!gdk) return;
      if (ignore) {
        cairo_region_t* empty = cairo_region_create();
        gdk_window_input_shape_combine_region(gdk, empty, 0, 0);
        cairo_region_destroy(empty);
      } else {
        gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
      }
    });
  }
  Result<std::optional<MonitorInfo>> current_monitor() override {
    std::optional<MonitorInfo> info;
    auto impl = impl_.lock();
    BRINDLOW_TRY(with([&](WindowEntry& e) {
      GdkDisplay* display = gdk_display_get_default();
      GdkWindow* gdk = gtk_widget_get_window(e.window);
      GdkMonitor* monitor = nullptr;
      if (gdk) {
        monitor = gdk_display_get_monitor_at_window(display, gdk);
      } else {
        int x = 0;
        int y = 0;
        gtk_window_get_position(GTK_WINDOW(e.window), &x, &y);
        monitor = gdk_display_get_monitor_at_point(display, x, y);
      }
      if (monitor) info = impl->describe(monitor);
    }));
    return info;
  }
  Result<AppTheme> theme() override {
    AppTheme theme = AppTheme::Dark;
    BRINDLOW_TRY(with([&](WindowEntry&) { theme = desktop_theme(); }));
    return theme;
  }
  Result<bool> has_focus() override {
    bool active = false;
    BRINDLOW_TRY(with([&](WindowEntry& e) { active = gtk_window_is_active(GTK_WINDOW(e.window)); }));
    return active;
  }
  Result<double> scale_factor() override {
    double scale = 1;
    BRINDLOW_TRY(with([&](WindowEntry& e) { scale = gtk_widget_get_scale_factor(e.window); }));
    return scale;
  }

 private:
  static int to_int(double value) { return static_cast<int>(value + (value < 0 ? -0.5 : 0.5)); }

  template <class F>
  Result<void> with(F&& body) {
    auto impl = impl_.lock();
    if (!impl) return err("the shell has ended");
    if (!impl->on_main_thread()) return err("window operations must run on the main thread");
    WindowEntry* entry = impl->find(label_);
    if (!entry) return err("window not found");
    body(*entry);
    return ok();
  }

  std::weak_ptr<GtkShell::Impl> impl_;
  std::string label_;
};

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

std::shared_ptr<Window> GtkShell::get_window(const std::string& label) {
  if (is_main_thread()) {
    if (!impl_->find(label)) return nullptr;
  } else {
    std::lock_guard lock(impl_->labels_mutex);
    if (!impl_->live_labels.contains(label)) return nullptr;
  }
  return std::make_shared<GtkWindowHandle>(impl_, label);
}

std::vector<std::string> GtkShell::window_labels() {
  std::vector<std::string> labels;
  if (!is_main_thread()) return labels;
  for (const auto& [label, entry] : impl_->windows) labels.push_back(label);
  return labels;
}

Result<std::shared_ptr<Window>> GtkShell::create_window(const WindowOptions& options) {
  if (!is_main_thread()) return err("windows are created on the main thread");
  if (impl_->find(options.label)) return err("a window with the label `" + options.label + "` already exists");
  if (!impl_->config.assets.find(options.page)) return err("no embedded page " + options.page);

  auto entry = std::make_unique<WindowEntry>();
  entry->impl = impl_.get();
  entry->label = options.label;
  entry->key = random_key();

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, BRIDGE_HANDLER);
  g_signal_connect(content, "script-message-received::brindlow", G_CALLBACK(on_script_message), entry.get());
  std::string script = BRIDGE_SCRIPT_TEMPLATE;
  script.replace(script.find("@KEY@"), 5, entry->key);
  script.replace(script.find("@MAX_BYTES@"), 11, std::to_string(MAX_PAGE_MESSAGE_BYTES));
  // The core's text with a mark for the count; it holds no quote or
  // backslash, so it stands in a JavaScript string as it is.
  std::string oversized = oversized_page_message_text(0);
  oversized.replace(oversized.find(" 0 bytes") + 1, 1, "@N@");
  script.replace(script.find("@OVERSIZED@"), 11, oversized);
  const std::string allowed = our_prefix() + "*";
  const gchar* allow_list[] = {allowed.c_str(), nullptr};
  WebKitUserScript* bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);

  // The pages are a few boxes and a level meter: drawn on the processor
  // they cost nothing a person sees, where the engine's GL compositing held
  // about 75 MiB in the web process at rest and 55 MiB more once the
  // overlay first showed. The settings go in with the view: a view whose
  // drawing mode changed after it was made never got its page loaded in a
  // process it shared.
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Every window's page runs in one web process: a view of its own costs
  // a whole process (about 150 MiB for the overlay's few elements), a view
  // related to one already open about 3 MiB. The related view lends only
  // its process and context; the key, the bridge and the settings stay the
  // new view's own.
  WebKitWebView* related = nullptr;
  for (const auto& [label, other] : impl_->windows) {
    if (other->view) {
      related = other->view;
      break;
    }
  }
  auto* view = related ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                      "user-content-manager", content, "settings", settings, nullptr))
                       : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl_->context,
                                                      "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  entry->view = view;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  entry->window = window;
  GtkWindow* gwindow = GTK_WINDOW(window);
  gtk_window_set_title(gwindow, options.title.c_str());
  gtk_window_set_default_size(gwindow, static_cast<int>(options.width), static_cast<int>(options.height));
  if (options.min_width || options.min_height) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(options.min_width.value_or(0));
    hints.min_height = static_cast<int>(options.min_height.value_or(0));
    gtk_window_set_geometry_hints(gwindow, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(gwindow, options.resizable);
  gtk_window_set_decorated(gwindow, options.decorations);
  gtk_window_set_keep_above(gwindow, options.always_on_top);
  gtk_window_set_skip_taskbar_hint(gwindow, options.skip_taskbar);
  gtk_window_set_skip_pager_hint(gwindow, options.skip_taskbar);
  if (options.visible_on_all_workspaces) gtk_window_stick(gwindow);
  if (options.non_activating || !options.focus) {
    gtk_window_set_focus_on_map(gwindow, FALSE);
    if (options.non_activating) gtk_window_set_accept_focus(gwindow, FALSE);
  }
  // A window manager places, tiles and activates a normal window as it
  // likes; a notification is left where it is put, above the others, and
  // never given the focus.
  if (options.non_activating) gtk_window_set_type_hint(gwindow, GDK_WINDOW_TYPE_HINT_NOTIFICATION);
  if (options.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  if (options.x && options.y) {
    gtk_window_move(gwindow, static_cast<int>(*options.x), static_cast<int>(*options.y));
  } else if (options.center) {
    gtk_window_set_position(gwindow, GTK_WIN_POS_CENTER);
  }
  // Connected before the view joins the window, so this runs before the
  // engine's own handler and can keep the news of a full cover from it.
  g_signal_connect(window, "visibility-notify-event", G_CALLBACK(on_visibility), entry.get());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), entry.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), entry.get());
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), entry.get());
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_change), entry.get());
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_change), entry.get());
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), entry.get());
  impl_->windows[options.label] = std::move(entry);
  {
    std::lock_guard lock(impl_->labels_mutex);
    impl_->live_labels.insert(options.label);
  }
  webkit_web_view_load_uri(view, (our_prefix() + options.page).c_str());
  if (options.visible) gtk_widget_show(window);
  return std::shared_ptr<Window>(std::make_shared<GtkWindowHandle>(impl_, options.label));
}

Result<std::vector<MonitorInfo>> GtkShell::available_monitors() {
  if (!is_main_thread()) return err("monitors are read on the main thread");
  GdkDisplay* display = gdk_display_get_default();
  std::vector<MonitorInfo> monitors;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    monitors.push_back(impl_->describe(gdk_display_get_monitor(display, i)));
  }
  return monitors;
}

Result<std::optional<MonitorInfo>> GtkShell::primary_monitor() {
  if (!is_main_thread()) return err("monitors are read on the main thread");
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Xvfb and some window managers name no primary; the first screen stands in.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::optional<MonitorInfo>();
  return std::optional<MonitorInfo>(impl_->describe(monitor));
}

Result<CursorPosition> GtkShell::cursor_position() {
  if (!is_main_thread()) return err("the pointer is read on the main thread");
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return err("no pointer device");
  CursorPosition position;
  gdk_device_get_position_double(pointer, nullptr, &position.x, &position.y);
  return position;
}

Result<void> GtkShell::emit(const std::string& event, const Json& payload) {
  std::string script;
  try {
    script = "window.brindlow && window.brindlow.__event(" + Json(event).dump() + "," + payload.dump() + ")";
  } catch (const std::exception& e) {
    return err(e.what());
  }
  std::weak_ptr<Impl> weak = impl_;
  return impl_->post([weak, script, event, payload] {
    auto impl = weak.lock();
    if (!impl) return;
    impl->deliver_event("", true, script);
    // An application-wide emit reaches the core's own listeners as well.
    std::vector<EventListener> matching;
    {
      std::lock_guard lock(impl->mutex);
      for (const auto& [id, listener] : impl->listeners) {
        if (listener.first == event) matching.push_back(listener.second);
      }
    }
    FrontendEvent core_event{event, payload, ""};
    for (const auto& listener : matching) {
      if (!run_catching_panic([&] { listener(core_event); })) LOG.error("[shell] a listener of {} panicked", event);
    }
  });
}

Result<void> GtkShell::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  std::string script;
  try {
    script = "window.brindlow && window.brindlow.__event(" + Json(event).dump() + "," + payload.dump() + ")";
  } catch (const std::exception& e) {
    return err(e.what());
  }
  std::weak_ptr<Impl> weak = impl_;
  return impl_->post([weak, label, script] {
    if (auto impl = weak.lock()) impl->deliver_event(label, false, script);
  });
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
  if (!g_spawn_async(nullptr, raw.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    LOG.error("[shell] restart failed: {}", error ? error->message : "unknown error");
    if (error) g_error_free(error);
  }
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
  // A termination signal takes the same road as a quit, so the exit steps
  // (undoing the output mute, resuming paused players) run; the caller then
  // ends the process by the signal.
  const std::weak_ptr<Impl> weak = impl_;
  auto on_termination = [](gpointer data) -> gboolean {
    auto* request = static_cast<std::pair<std::weak_ptr<Impl>, int>*>(data);
    if (auto impl = request->first.lock()) {
      if (!impl->ending_signal) impl->ending_signal = request->second;
      if (auto self = impl->self.lock()) self->exit(128 + request->second);
    }
    return G_SOURCE_CONTINUE;
  };
  for (int signo : {SIGTERM, SIGINT}) {
    g_unix_signal_add_full(G_PRIORITY_HIGH, signo, on_termination, new std::pair<std::weak_ptr<Impl>, int>(weak, signo),
                           [](gpointer data) { delete static_cast<std::pair<std::weak_ptr<Impl>, int>*>(data); });
  }
  // An exit asked for before the loop started ends it as soon as it runs.
  if (!impl_->exiting) g_main_loop_run(impl_->loop);
  impl_->loop_ended = true;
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

Result<void> GtkShell::load_html(const std::string& label, const std::string& html, const std::string& base_uri) {
  if (!is_main_thread()) return err("pages are loaded on the main thread");
  WindowEntry* entry = impl_->find(label);
  if (!entry) return err("window not found");
  entry->allow_foreign_once = true;
  webkit_web_view_load_html(entry->view, html.c_str(), base_uri.c_str());
  return ok();
}

std::optional<std::string> GtkShell::page_title(const std::string& label) {
  if (!is_main_thread()) return std::nullopt;
  WindowEntry* entry = impl_->find(label);
  if (!entry) return std::nullopt;
  const char* title = webkit_web_view_get_title(entry->view);
  if (!title) return std::nullopt;
  return std::string(title);
}

void GtkShell::evaluate_text(const std::string& label, const std::string& script,
                             std::function<void(std::optional<std::string>)> done) {
  WindowEntry* entry = is_main_thread() ? impl_->find(label) : nullptr;
  if (!entry) {
    done(std::nullopt);
    return;
  }
  using Done = std::function<void(std::optional<std::string>)>;
  auto* heap = new Done(std::move(done));
  webkit_web_view_evaluate_javascript(
      entry->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> callback(static_cast<Done*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        std::optional<std::string> text;
        if (value) {
          if (char* chars = jsc_value_to_string(value)) {
            text = chars;
            g_free(chars);
          }
          g_object_unref(value);
        }
        if (error) g_error_free(error);
        (*callback)(std::move(text));
      },
      heap);
}

namespace {

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* impl = static_cast<GtkShell::Impl*>(data);
  const char* uri_text = webkit_uri_scheme_request_get_uri(request);
  std::string uri = uri_text ? uri_text : "";
  Result<std::string> bytes = err("asset not found");
  const EmbeddedAsset* asset = nullptr;
  if (starts_with(uri, our_prefix())) {
    std::string path = uri.substr(our_prefix().size());
    asset = impl->config.assets.find(path);
    if (asset) bytes = impl->config.assets.read(path);
  }
  if (!asset || bytes.is_err()) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::string body = std::move(bytes).value();
  GBytes* gbytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
  g_bytes_unref(gbytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_content_type(response, asset->mime_type);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", CONTENT_SECURITY_POLICY);
  soup_message_headers_append(headers, "Content-Type", asset->mime_type);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void default_open_external(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    LOG.warn("[shell] could not open {}: {}", uri, error ? error->message : "unknown error");
    if (error) g_error_free(error);
  }
}

}  // namespace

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

  // A context of its own per shell, so the scheme handler belongs to it.
  // Each page's process measures its own memory every poll interval by
  // walking its whole memory map, which costs more than everything else an
  // idle page does; the pages are small and local, so a slower look at
  // their footprint is enough.
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(memory, PAGE_MEMORY_POLL_SECONDS);
  // The pages are our own and keep nothing between runs, so their website
  // data lives in memory only: a data manager on disk wrote salts, caches
  // and an HSTS store under the person's data and cache folders, outside the
  // application's own.
  WebKitWebsiteDataManager* website_data = webkit_website_data_manager_new_ephemeral();
  impl.context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory,
                                                 "website-data-manager", website_data, nullptr));
  g_object_unref(website_data);
  webkit_memory_pressure_settings_free(memory);
  webkit_web_context_register_uri_scheme(impl.context, ASSET_SCHEME, serve_asset, &impl, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl.context);
  webkit_security_manager_register_uri_scheme_as_secure(security, ASSET_SCHEME);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ASSET_SCHEME);

  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_notify), &impl);
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme_notify), &impl);
  }

  AppHandle app(std::static_pointer_cast<Shell>(shell));
  for (const auto& plugin : impl.config.plugins) {
    Result<void> ready = ok();
    if (plugin.init && !run_catching_panic([&] { ready = plugin.init(app); })) ready = err("panicked");
    if (ready.is_err()) return err("plugin " + plugin.name + ": " + ready.error());
  }
  return shell;
}

}  // namespace brindlow::shell::gtk
