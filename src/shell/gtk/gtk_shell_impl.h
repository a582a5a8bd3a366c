#pragma once
// What the desktop shell's files share: a window's entry (its GTK window,
// web view and bridge key) and the shell's state behind `GtkShell`. Included
// only by the shell's own .cpp files. The GTK, GDK and WebKit types are
// named here, not defined, so this header stays as light as gtk_shell.h;
// each .cpp includes the toolkit headers it uses.
//
// Threads: `windows`, `tearing_down`, `setup_source` and every toolkit
// handle are the main thread's; `mutex` guards the listeners and the command
// handler; `labels_mutex` the labels other threads look up; `choices_mutex`
// the open file choosers.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "shell/gtk/gtk_shell.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkMonitor GdkMonitor;
typedef struct _GMainLoop GMainLoop;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace brindlow::shell::gtk {

struct WindowEntry {
  GtkShell::Impl* impl = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string key;
  bool allow_foreign_once = false;
};

// gtk_file_chooser.cpp. A file chooser some thread waits on.
struct OpenChoice;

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
  unsigned int setup_source = 0;  // main thread: the queued set-up, until it runs
  bool tearing_down = false;      // main thread: windows closing with the shell
  int exit_code = 0;
  int ending_signal = 0;  // SIGTERM, SIGINT or SIGHUP that ended the loop, else 0
  std::optional<std::string> setup_failure;
  std::shared_ptr<void> instance;  // the claimed bus name, kept for the process

  // The file choosers open or about to open; once closed (a quit), none
  // opens any more.
  std::mutex choices_mutex;
  bool choices_closed = false;
  std::set<std::shared_ptr<OpenChoice>> open_choices;
  // Closes every dialog of `open_choices` and answers it as cancelled; main
  // thread, or any thread once the loop has ended.
  void close_open_choices();

  AppHandle app() { return AppHandle(std::static_pointer_cast<Shell>(self.lock())); }
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }

  Result<void> post(std::function<void()> task);
  // `payload` is the event's value as JSON text.
  void deliver_event(const std::string& label_filter, bool to_all, const std::string& event,
                     const std::string& payload);
  void on_bridge_message(WindowEntry& entry, const std::string& text);
  WindowEntry* find(const std::string& label) {
    auto found = windows.find(label);
    return found == windows.end() ? nullptr : found->second.get();
  }
  MonitorInfo describe(GdkMonitor* monitor);
};

inline bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }
// Every page of ours is under this prefix; nothing else is.
std::string our_prefix();

// gtk_page_bridge.cpp. The bridge of a new window's page: its content
// manager, holding the script with the entry's key and answering its
// messages (owned by the caller). Then the view that shows it, sharing the
// web process of `related` when one is open.
WebKitUserContentManager* new_bridge_content(WindowEntry& entry);
WebKitWebView* new_page_view(GtkShell::Impl& impl, WebKitUserContentManager* content, WebKitWebView* related);
// Tells the shell's handler of page loads when the entry's page starts and
// ends loading.
void report_page_loads(WindowEntry& entry);

// gtk_web_context.cpp. The shell's web context, serving the asset scheme
// from `impl.config.assets` (owned by the shell).
WebKitWebContext* new_web_context(GtkShell::Impl& impl);
// Keeps the entry's view on our pages; http(s) and mailto links a person
// follows open through `open_external` instead.
void keep_navigation_on_our_pages(WindowEntry& entry);
void default_open_external(const std::string& uri);
// This process's environment for a program it opens for the person: without
// what `prepare_page_engine_environment` set for the pages. Freed with
// g_strfreev.
char** environment_for_programs_opened();

// gtk_window.cpp. Tells every window of a change of the desktop's theme.
void watch_desktop_theme(GtkShell::Impl& impl);

}  // namespace brindlow::shell::gtk
