#pragma once
// The desktop shell: GTK 3 windows, each holding one WebKitGTK web view that
// shows an embedded page from the asset scheme and talks to the core through
// the command bridge.
//
// Admission of a command call: the page must come from our asset origin, the
// web view's window must carry one of the command-window labels, and the
// message must carry the per-view key that only our injected bridge knows.
// The calling window's label is taken from the web view, never from the
// message. Navigation away from our origin is refused; http(s) and mailto
// links open through `open_external` instead.
//
// Threads: the thread that calls `build_gtk_shell` becomes the main thread
// and must call `run`. Everything in the Shell interface documented as
// any-thread may be called from other threads.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/builder.h"
#include "shell/shell.h"

namespace brindlow::shell::gtk {

class GtkShell : public Shell {
 public:
  ~GtkShell() override;

  std::shared_ptr<Window> get_window(const std::string& label) override;
  std::vector<std::string> window_labels() override;
  Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) override;
  Result<std::vector<MonitorInfo>> available_monitors() override;
  Result<std::optional<MonitorInfo>> primary_monitor() override;
  Result<CursorPosition> cursor_position() override;
  Result<std::optional<std::string>> choose_file(const FileChoice& choice) override;
  void close_dialogs() override;
  Result<void> emit(const std::string& event, const Json& payload) override;
  Result<void> emit_to(const std::string& label, const std::string& event, const Json& payload) override;
  ListenerId listen(const std::string& event, EventListener listener) override;
  void unlisten(ListenerId id) override;
  Result<void> run_on_main_thread(std::function<void()> task) override;
  bool is_main_thread() const override;
  void exit(int code) override;
  void restart() override;
  Result<std::shared_ptr<TrayIcon>> create_tray_icon(const TrayIconOptions& options) override;
  Result<InstanceRole> claim_single_instance(const std::string& app_id, SecondLaunchHandler handler) override;

  // Replaces the command handler (the dispatcher needs the handle first).
  void set_command_handler(CommandHandler handler);

  // Runs the event loop until `exit`; returns the exit code. A failed setup
  // step ends the process with a panic.
  int run();
  // After `run`: the termination signal (SIGTERM, SIGINT) that ended the
  // loop through the ordinary exit, or 0.
  int ending_signal() const;

  // Main thread: shows literal HTML in a window under `base_uri`, outside
  // our asset origin (for pages the shell makes itself, and for tests of the
  // admission rules).
  Result<void> load_html(const std::string& label, const std::string& html, const std::string& base_uri);
  // Main thread: the page title of a window's web view.
  std::optional<std::string> page_title(const std::string& label);
  // Main thread: runs `script` in a window's page and hands its value, as
  // text, to `done` on the main thread; nullopt when there is no such
  // window or the script failed. For tests that read what a page shows.
  void evaluate_text(const std::string& label, const std::string& script,
                     std::function<void(std::optional<std::string>)> done);

  struct Impl;

 private:
  friend Result<std::shared_ptr<GtkShell>> build_gtk_shell(ShellConfig config);
  GtkShell();
  std::shared_ptr<Impl> impl_;
};

// Before any web engine code runs: the signal this process's JavaScript
// engine suspends its threads with during a collection. False when the
// engine had already chosen one.
bool set_engine_collector_signal(int signal_number);

// Before any web engine code runs, while the process has one thread: the
// options the web processes read from the environment (their JavaScript
// engine kept off its optimising compilers, their C heap's trim bound); a
// value the person set is left as it is. Programs opened for the person (a
// link's browser, the restarted program) do not inherit them.
void prepare_page_engine_environment();

// Opens the display and initialises the plug-ins in order. Errors: the
// display cannot be opened ("failed to initialize GTK: cannot open display
// ..."), or the first plug-in that fails ("plugin <name>: <message>").
Result<std::shared_ptr<GtkShell>> build_gtk_shell(ShellConfig config);

}  // namespace brindlow::shell::gtk
