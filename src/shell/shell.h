#pragma once
// The window and web-view shell as the core sees it: windows by label,
// events to the pages, front-end events from them, shared state by type, the
// main thread, run events and exit.
//
// `Shell` is the interface an implementation provides (shell/gtk for the
// desktop, shell/fake for tests). Code holds an `AppHandle`, a cheap copyable
// handle to the running shell; threads keep their own copy.
//
// Threads: the shell's event loop owns the main thread. `emit`, `emit_to`,
// `listen`, `run_on_main_thread`, `state()`, `exit` and `restart` may be
// called from any thread (the implementation marshals to the main thread).
// Window creation and the `Window` operations must run on the main thread
// (use `run_on_main_thread` from elsewhere). Listeners, run-event, page-load
// and window-event handlers are called on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "shell/command.h"
#include "shell/state_registry.h"
#include "shell/tray_icon.h"

namespace brindlow::shell {

// Physical pixels unless a field says otherwise.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

struct MonitorInfo {
  std::string name;
  Rect geometry;
  Rect work_area;  // without panels and docks
  double scale_factor = 1.0;
  bool operator==(const MonitorInfo&) const = default;
};

// The mouse pointer in the shell's desktop coordinates (logical points).
struct CursorPosition {
  double x = 0;
  double y = 0;
  bool operator==(const CursorPosition&) const = default;
};

// What a window is built with; sizes and positions in logical points. Fields
// left at their defaults keep the shell's defaults.
struct WindowOptions {
  std::string label;
  // An application path into the embedded assets ("desktop/index.html").
  std::string page;
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> x;
  std::optional<double> y;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool visible = true;
  bool focus = true;  // takes the keyboard focus when shown
  bool skip_taskbar = false;
  bool visible_on_all_workspaces = false;
  // A panel never takes the keyboard focus from the application in front.
  bool non_activating = false;
};

// A window's appearance, as the desktop theme gives it.
enum class AppTheme { Dark, Light };

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  virtual Result<void> set_focus() = 0;
  // Destroys the window (a close request from the user goes through the
  // window-event handler instead, which may refuse it).
  virtual Result<void> close() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<void> set_size(double width, double height) = 0;           // logical
  virtual Result<void> set_min_size(double width, double height) = 0;       // logical
  virtual Result<void> set_position(double x, double y) = 0;                // logical
  virtual Result<void> center() = 0;
  virtual Result<void> set_always_on_top(bool on_top) = 0;
  virtual Result<void> set_ignore_cursor_events(bool ignore) = 0;
  // The screen the window is on; nullopt when the shell cannot tell.
  virtual Result<std::optional<MonitorInfo>> current_monitor() = 0;
  virtual Result<double> scale_factor() = 0;
  // The appearance the window is drawn with; an error when it cannot be read.
  virtual Result<AppTheme> theme() { return err("the window's appearance is unavailable"); }
  // Whether the window holds the keyboard focus of the desktop (keys typed
  // now go to it); an error when the shell cannot tell.
  virtual Result<bool> has_focus() { return err("the window's keyboard focus is unavailable"); }
};

enum class RunEvent { Ready, Reopen, ExitRequested, Exit };

enum class WindowEventKind { CloseRequested, Focused, Unfocused, Destroyed, ThemeChanged };

struct WindowEvent {
  std::string label;
  WindowEventKind kind = WindowEventKind::CloseRequested;
  bool focused = false;  // Focused / Unfocused
  AppTheme theme = AppTheme::Dark;  // ThemeChanged
};

enum class PageLoadStage { Started, Finished };

struct PageLoadEvent {
  std::string label;
  std::string url;
  PageLoadStage stage = PageLoadStage::Started;
};

using Json = nlohmann::ordered_json;
using ListenerId = std::uint64_t;

// A front-end event: sent by a page (window label from the web view).
struct FrontendEvent {
  std::string name;
  Json payload;
  std::string window_label;
};
using EventListener = std::function<void(const FrontendEvent&)>;

// A later launch of the program handing its arguments (program path first)
// and working directory to the running one; called on the main thread.
using SecondLaunchHandler = std::function<void(const std::vector<std::string>& args, const std::string& cwd)>;

// Primary: this process is the one that runs. Forwarded: another process of
// the same user already runs and has been handed this launch; this one ends.
enum class InstanceRole { Primary, Forwarded };

// Answered by the window-event handler: whether a close request is refused.
enum class CloseDecision { Allow, Prevent };

class Shell {
 public:
  virtual ~Shell() = default;

  // Windows, by label. The returned objects stay usable after the window is
  // gone: their operations then fail.
  virtual std::shared_ptr<Window> get_window(const std::string& label) = 0;
  virtual std::vector<std::string> window_labels() = 0;
  // Main thread only. Fails when the label is taken or the page is unknown.
  virtual Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) = 0;

  virtual Result<std::vector<MonitorInfo>> available_monitors() = 0;
  virtual Result<std::optional<MonitorInfo>> primary_monitor() = 0;
  // Main thread in the desktop shell. An error when the pointer cannot be read.
  virtual Result<CursorPosition> cursor_position() { return err("the cursor position is unavailable"); }

  // Any thread but the main one, which must keep running: opens the
  // desktop's file chooser for one existing file, waits for the person and
  // answers the chosen path, or nothing when they cancel. `patterns` ("*.wav")
  // make the first filter, named `filter_name`; every file may be shown too.
  struct FileChoice {
    std::string title;
    std::string filter_name;
    std::vector<std::string> patterns;
  };
  virtual Result<std::optional<std::string>> choose_file(const FileChoice& choice) {
    (void)choice;
    return err("this shell has no file chooser");
  }
  // Any thread: closes the dialogs open (a quit), each answered as the
  // person cancelling it (a file chooser: nothing chosen); none opens after.
  virtual void close_dialogs() {}

  // Core -> pages. `emit` reaches every window's page and the core's own
  // listeners of that name (with an empty window label; on the main thread
  // in the desktop shell, on the emitting thread in the fake), `emit_to` only
  // the window with that label (no such window: delivered nowhere, not an
  // error). An error means the payload could not be sent at all.
  virtual Result<void> emit(const std::string& event, const Json& payload) = 0;
  virtual Result<void> emit_to(const std::string& label, const std::string& event, const Json& payload) = 0;

  // Pages -> core: listeners of front-end events by name.
  virtual ListenerId listen(const std::string& event, EventListener listener) = 0;
  virtual void unlisten(ListenerId id) = 0;

  // Posts `task` to the main thread; runs it at once when already there.
  // Fails when the loop has ended.
  virtual Result<void> run_on_main_thread(std::function<void()> task) = 0;
  virtual bool is_main_thread() const = 0;

  // Main thread. The status-bar icon; an error when the desktop has none or
  // the icon cannot be built. At most one per shell.
  virtual Result<std::shared_ptr<TrayIcon>> create_tray_icon(const TrayIconOptions& options) {
    return err("this shell has no status-bar icon");
  }

  // Main thread. Claims `app_id` on the user's session bus. Forwarded means
  // this launch went to the running process, whose `handler` served it.
  // Errors: no session bus, or the claim failed.
  virtual Result<InstanceRole> claim_single_instance(const std::string& app_id, SecondLaunchHandler handler) {
    return err("this shell cannot tell other processes apart");
  }

  // Ends the event loop with `code` after the Exit run event.
  virtual void exit(int code) = 0;
  // Starts the program anew with the same arguments, then exits.
  virtual void restart() = 0;

  StateRegistry& state() { return state_; }

 private:
  StateRegistry state_;
};

// Copyable handle of the running shell. Thread-safety as the Shell's.
class AppHandle {
 public:
  AppHandle() = default;
  explicit AppHandle(std::shared_ptr<Shell> shell) : shell_(std::move(shell)) {}

  Shell& shell() const { return *shell_; }
  Shell* operator->() const { return shell_.get(); }
  explicit operator bool() const { return shell_ != nullptr; }
  // For a callback the shell itself keeps, which must not keep the shell.
  std::weak_ptr<Shell> downgrade() const { return shell_; }

  std::shared_ptr<Window> get_window(const std::string& label) const { return shell_->get_window(label); }
  Result<void> emit(const std::string& event, const Json& payload) const { return shell_->emit(event, payload); }
  Result<void> emit_to(const std::string& label, const std::string& event, const Json& payload) const {
    return shell_->emit_to(label, event, payload);
  }
  ListenerId listen(const std::string& event, EventListener listener) const {
    return shell_->listen(event, std::move(listener));
  }
  void unlisten(ListenerId id) const { shell_->unlisten(id); }
  Result<void> run_on_main_thread(std::function<void()> task) const {
    return shell_->run_on_main_thread(std::move(task));
  }

  template <class T>
  bool manage(std::shared_ptr<T> value) const {
    return shell_->state().manage<T>(std::move(value));
  }
  template <class T>
  std::shared_ptr<T> try_state() const {
    return shell_->state().try_get<T>();
  }

 private:
  std::shared_ptr<Shell> shell_;
};

}  // namespace brindlow::shell
