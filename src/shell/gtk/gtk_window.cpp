// The shell's windows: each one's GTK window and its events (closing,
// focus, cover, theme), the handle the core moves it with, and the screens
// they stand on.
#include "shell/gtk/gtk_shell_impl.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>

#include "common/panic.h"

namespace brindlow::shell::gtk {

namespace {

// GTK has no per-window appearance: every window follows the desktop theme,
// dark when the theme asks for it or its name says so ("Adwaita-dark").
AppTheme desktop_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  // Without settings to ask, as when there is no default screen, the answer is dark.
  if (!settings) return AppTheme::Dark;
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  // g_object_get hands back a copy of the name, which is freed below once the string has taken its
  // text. The closing nullptr ends the argument list.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  std::string theme = name ? name : "";
  g_free(name);
  // The cast to unsigned char comes first because tolower is undefined for negative values, which
  // a char above 127 can be.
  for (auto& c : theme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return prefer_dark || theme.find("dark") != std::string::npos ? AppTheme::Dark : AppTheme::Light;
}

// TRUE tells GTK the event is dealt with and keeps the window. FALSE lets the default handling
// destroy it, which then leads to on_destroy. The decision starts as Allow, so a handler that ends
// without giving an answer does not hold the window open.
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
  // Runs for a partly covered window as well as a clear one, so newly exposed parts get a fresh
  // frame without waiting for a focus change.
  if (entry->view) gtk_widget_queue_draw(GTK_WIDGET(entry->view));
  return FALSE;
}

// Serves both focus signals, with event->in telling gain from loss. It returns FALSE in every case
// so that GTK's own focus handling still runs.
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

// Takes the window out of both records before the handler hears of it, so during Destroyed a
// lookup of the label finds nothing and the label is free again. `owned` keeps the entry alive
// until this function returns, and the label is copied because the event needs it whatever becomes
// of the entry.
void on_destroy(GtkWidget*, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  GtkShell::Impl* impl = entry->impl;
  std::string label = entry->label;
  auto found = impl->windows.find(label);
  std::unique_ptr<WindowEntry> owned;
  // The label alone is not enough: the record is removed only if it holds this very entry, so
  // another window under the same label would stay.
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
  // The labels are copied first because a handler may open or close windows, and changing the map
  // during the loop could invalidate its iterator.
  std::vector<std::string> labels;
  for (const auto& [label, entry] : impl->windows) labels.push_back(label);
  for (const auto& label : labels) {
    WindowEvent event{label, WindowEventKind::ThemeChanged};
    event.theme = theme;
    run_catching_panic([&] { handler(impl->app(), event); });
  }
}

}  // namespace

// Both settings that desktop_theme() reads are watched. A switch that changes the two of them
// notifies twice, so handlers must accept a ThemeChanged that repeats the same theme. The signals
// keep only the address of `impl`, which must stay valid while they are connected.
void watch_desktop_theme(GtkShell::Impl& impl) {
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_notify), &impl);
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme_notify), &impl);
  }
}

// GDK measures in logical units while MonitorInfo holds physical pixels, so positions and sizes
// are both multiplied by the scale. A 1920x1080 logical screen at x 1920 with scale 2 becomes
// 3840x2160 at x 3840.
MonitorInfo GtkShell::Impl::describe(GdkMonitor* monitor) {
  GdkRectangle geometry;
  GdkRectangle work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  // The lower bound of 1 keeps a zero factor from collapsing every rectangle to nothing.
  int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  const char* model = gdk_monitor_get_model(monitor);
  MonitorInfo info;
  info.name = model ? model : "";
  info.geometry = {geometry.x * scale, geometry.y * scale, geometry.width * scale, geometry.height * scale};
  info.work_area = {work.x * scale, work.y * scale, work.width * scale, work.height * scale};
  info.scale_factor = scale;
  return info;
}

// Holds a label and a weak reference, never a WindowEntry pointer, so a handle neither keeps the
// shell alive nor dangles when its window goes. Each operation looks the label up anew through
// with(); if a window was closed and another made under the same label, an old handle acts on the
// new one.
class GtkWindowHandle : public Window {
 public:
  GtkWindowHandle(std::weak_ptr<GtkShell::Impl> impl, std::string label) : impl_(std::move(impl)), label_(std::move(label)) {}

  const std::string& label() const override { return label_; }

  Result<void> show() override {
    return with([](WindowEntry& e) { gtk_widget_show(e.window); });
  }
  Result<void> hide() override {
    // Hiding keeps the window, its page and its label, so show() brings the same page back.
    return with([](WindowEntry& e) { gtk_widget_hide(e.window); });
  }
  Result<void> set_focus() override {
    // Presenting does more than ask for focus: it also shows a hidden window and raises it.
    return with([](WindowEntry& e) { gtk_window_present(GTK_WINDOW(e.window)); });
  }
  Result<void> close() override {
    // Destroying emits no delete-event, so on_delete is not consulted. on_destroy runs inside this
    // call and frees the entry, so nothing may touch `e` after it.
    return with([](WindowEntry& e) { gtk_widget_destroy(e.window); });
  }
  Result<bool> is_visible() override {
    bool visible = false;
    // This is the flag set by show and hide. A minimised or fully covered window still counts as
    // visible.
    BRINDLOW_TRY(with([&](WindowEntry& e) { visible = gtk_widget_get_visible(e.window); }));
    return visible;
  }
  Result<void> set_size(double width, double height) override {
    // GTK applies the geometry hints here too, so a size below the minimum is raised to it.
    return with([&](WindowEntry& e) { gtk_window_resize(GTK_WINDOW(e.window), to_int(width), to_int(height)); });
  }
  Result<void> set_min_size(double width, double height) override {
    return with([&](WindowEntry& e) {
      GdkGeometry hints{};
      hints.min_width = to_int(width);
      hints.min_height = to_int(height);
      // The mask names the minimum as the only field to read; the zeroes in the rest of `hints`
      // set no limits.
      gtk_window_set_geometry_hints(GTK_WINDOW(e.window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    });
  }
  Result<void> set_position(double x, double y) override {
    return with([&](WindowEntry& e) { gtk_window_move(GTK_WINDOW(e.window), to_int(x), to_int(y)); });
  }
  // Work area, window size and move all use logical units, so no scaling is needed. A work area of
  // 1920x1050 at (0, 30) puts an 800x600 window at (560, 255). Adding work.x and work.y matters
  // for a screen that does not start at the origin.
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
      // A window that has not been realised has no GdkWindow yet, and so no input shape to change.
      GdkWindow* gdk = gtk_widget_get_window(e.window);
      if (!gdk) return;
      if (ignore) {
        // An empty input region lets clicks fall through to whatever lies below, while the window
        // is still drawn. The nullptr in the other branch removes the shape, so the whole window
        // takes input again.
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
    // with() returns its error before running the body if the shell has ended, so the body can use
    // `impl` without a check of its own.
    auto impl = impl_.lock();
    BRINDLOW_TRY(with([&](WindowEntry& e) {
      GdkDisplay* display = gdk_display_get_default();
      GdkWindow* gdk = gtk_widget_get_window(e.window);
      GdkMonitor* monitor = nullptr;
      if (gdk) {
        monitor = gdk_display_get_monitor_at_window(display, gdk);
      } else {
        // Before the window is realised there is no GdkWindow to locate, so the position GTK holds
        // for it picks the screen.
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
    // The theme is the same for every window; going through with() makes a missing window or a
    // wrong thread an error here as elsewhere.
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
  // Rounds to the nearest integer, halves away from zero, because the cast alone cuts toward zero:
  // 2.5 gives 3, -2.5 gives -3 and -0.4 gives 0.
  static int to_int(double value) { return static_cast<int>(value + (value < 0 ? -0.5 : 0.5)); }

  // The gate for every window operation. The locked pointer keeps the shell's data alive while the
  // body runs, and the thread is checked before the lookup because the window map has no lock and
  // belongs to the main thread. On an error the body has not run, so values it was to fill still
  // hold their defaults.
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

std::shared_ptr<Window> GtkShell::get_window(const std::string& label) {
  // The main thread reads the window map itself; other threads may only read live_labels, the copy
  // of its keys kept under labels_mutex. A window can close right after this check, in which case
  // the handle's operations report that it was not found.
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
  // The return type has no room for an error, so a call from another thread gets an empty list.
  if (!is_main_thread()) return labels;
  for (const auto& [label, entry] : impl_->windows) labels.push_back(label);
  return labels;
}

Result<std::shared_ptr<Window>> GtkShell::create_window(const WindowOptions& options) {
  // All refusals come before anything is built, so a failed call leaves no window, view or label
  // behind.
  if (!is_main_thread()) return err("windows are created on the main thread");
  if (impl_->find(options.label)) return err("a window with the label `" + options.label + "` already exists");
  if (!impl_->config.assets.find(options.page)) return err("no embedded page " + options.page);

  // The signals below are given this entry's raw address. It lives on the heap, so moving the
  // unique_ptr into the map does not change that address.
  auto entry = std::make_unique<WindowEntry>();
  entry->impl = impl_.get();
  entry->label = options.label;
  WebKitUserContentManager* content = new_bridge_content(*entry);
  // Every window's page runs in one web process (see new_page_view).
  WebKitWebView* related = nullptr;
  for (const auto& [label, other] : impl_->windows) {
    if (other->view) {
      related = other->view;
      break;
    }
  }
  WebKitWebView* view = new_page_view(*impl_, content, related);
  g_object_unref(content);
  entry->view = view;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  entry->window = window;
  GtkWindow* gwindow = GTK_WINDOW(window);
  gtk_window_set_title(gwindow, options.title.c_str());
  gtk_window_set_default_size(gwindow, static_cast<int>(options.width), static_cast<int>(options.height));
  // A side left out becomes 0: a min_width of 400 alone gives 400x0, which limits only the width.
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
  // With `focus` off the window merely doesn't take focus when it appears and may be given it
  // later; `non_activating` refuses it for good.
  if (options.non_activating || !options.focus) {
    gtk_window_set_focus_on_map(gwindow, FALSE);
    if (options.non_activating) gtk_window_set_accept_focus(gwindow, FALSE);
  }
  // A window manager places, tiles and activates a normal window as it
  // likes; a notification is left where it is put, above the others, and
  // never given the focus.
  if (options.non_activating) gtk_window_set_type_hint(gwindow, GDK_WINDOW_TYPE_HINT_NOTIFICATION);
  // Each layer has to be clear: a visual with alpha for the window, no theme background painted by
  // GTK, and a transparent page background. The visual must be chosen before the window is
  // realised, hence before it is shown.
  if (options.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  // A position needs both coordinates and wins over `center`. With only one given, it is ignored.
  if (options.x && options.y) {
    gtk_window_move(gwindow, static_cast<int>(*options.x), static_cast<int>(*options.y));
  } else if (options.center) {
    gtk_window_set_position(gwindow, GTK_WIN_POS_CENTER);
  }
  // Connected before the view joins the window, so this runs before the
  // engine's own handler and can keep the news of a full cover from it.
  g_signal_connect(window, "visibility-notify-event", G_CALLBACK(on_visibility), entry.get());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // Showing the window does not show its children, so the view is shown here, even for a window
  // that starts hidden.
  gtk_widget_show(GTK_WIDGET(view));

  keep_navigation_on_our_pages(*entry);
  report_page_loads(*entry);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), entry.get());
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_change), entry.get());
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_change), entry.get());
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), entry.get());
  // `entry` is null after this move, so everything that needs it stands above. The map and
  // live_labels must change together, here and in on_destroy, or threads would disagree on which
  // windows exist.
  impl_->windows[options.label] = std::move(entry);
  {
    std::lock_guard lock(impl_->labels_mutex);
    impl_->live_labels.insert(options.label);
  }
  // Loading starts last, when the page hooks are attached and the window can be found by its
  // label. A window created hidden loads its page all the same.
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
  // Having no screen at all is an empty answer, not an error.
  if (!monitor) return std::optional<MonitorInfo>();
  return std::optional<MonitorInfo>(impl_->describe(monitor));
}

// The position stays in logical units, unlike the rectangles from describe(). At scale 2 a pointer
// at x 100 matches physical x 200, so scale one side before comparing them.
Result<CursorPosition> GtkShell::cursor_position() {
  if (!is_main_thread()) return err("the pointer is read on the main thread");
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return err("no pointer device");
  CursorPosition position;
  gdk_device_get_position_double(pointer, nullptr, &position.x, &position.y);
  return position;
}

}  // namespace brindlow::shell::gtk
