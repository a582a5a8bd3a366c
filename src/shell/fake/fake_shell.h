#pragma once
// An in-process shell for tests: windows are records, events are kept in
// order, front-end events and command calls are delivered by the test, and
// main-thread tasks queue until the test runs them (or run at once, as the
// test chooses). Any operation can be told to fail.
//
// Thread-safety: every member may be called from any thread. "The main
// thread" is the thread that created the FakeShell unless the test says
// otherwise with `set_main_thread`.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "shell/shell.h"

namespace brindlow::shell::fake {

struct EmittedEvent {
  std::optional<std::string> target;  // nullopt: to every window
  std::string name;
  Json payload;
  bool operator==(const EmittedEvent&) const = default;
};

class FakeShell;

// What a fake window was asked to do, in order ("show", "hide", "set_focus",
// "close", "set_size 100x50", ...).
class FakeWindow : public Window {
 public:
  FakeWindow(FakeShell* shell, WindowOptions options);

  const std::string& label() const override { return options_.label; }
  Result<void> show() override;
  Result<void> hide() override;
  Result<void> set_focus() override;
  Result<void> close() override;
  Result<bool> is_visible() override;
  Result<void> set_size(double width, double height) override;
  Result<void> set_min_size(double width, double height) override;
  Result<void> set_position(double x, double y) override;
  Result<void> center() override;
  Result<void> set_always_on_top(bool on_top) override;
  Result<void> set_ignore_cursor_events(bool ignore) override;
  Result<std::optional<MonitorInfo>> current_monitor() override;
  Result<double> scale_factor() override;
  Result<AppTheme> theme() override;
  Result<bool> has_focus() override;

  const WindowOptions& options() const { return options_; }
  // nullopt: the appearance cannot be read (the default is Dark).
  void set_theme(std::optional<AppTheme> theme);
  std::vector<std::string> calls() const;
  bool visible() const;
  bool focused() const;
  // The user moves the keyboard focus to (true) or away from this window.
  void set_focused(bool focused);
  // How often has_focus was asked: one ask per key the recording delivered.
  int focus_asks() const;
  bool closed() const;
  // The next call of `operation` ("show", "set_focus", ...) fails with `message`.
  void fail_next(const std::string& operation, const std::string& message);

 private:
  Result<void> record(const std::string& operation, const std::string& call);

  FakeShell* shell_;
  WindowOptions options_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::map<std::string, std::string> failures_;
  bool visible_;
  bool focused_ = false;
  int focus_asks_ = 0;
  bool closed_ = false;
  std::optional<AppTheme> theme_ = AppTheme::Dark;
};

// The status-bar icon: keeps the last menu, picture, template mode and
// visibility, counts the calls, and can be told to fail.
class FakeTrayIcon : public TrayIcon {
 public:
  explicit FakeTrayIcon(TrayIconOptions options) : options_(std::move(options)), icon_(options_.icon) {}

  Result<void> set_menu(const TrayMenu& menu) override;
  Result<void> set_icon(const std::filesystem::path& icon) override;
  Result<void> set_icon_as_template(bool is_template) override;
  Result<void> set_visible(bool visible) override;
  Result<void> set_tooltip(const std::string& text) override;

  std::optional<TrayMenu> menu() const;
  std::string tooltip() const;
  std::filesystem::path icon() const;
  bool visible() const;
  bool is_template() const;
  int menu_sets() const;
  // The next call of `operation` ("set_menu", "set_icon", ...) fails.
  void fail_next(const std::string& operation, const std::string& message);
  // The user picks an item (the handler runs on the calling thread).
  void click(const std::string& item_id);

 private:
  Result<void> take_failure(const std::string& operation);

  TrayIconOptions options_;
  mutable std::mutex mutex_;
  std::optional<TrayMenu> menu_;
  std::filesystem::path icon_;
  bool visible_ = true;
  std::string tooltip_;
  bool template_ = false;
  int menu_sets_ = 0;
  std::map<std::string, std::string> failures_;
};

class FakeShell : public Shell {
 public:
  FakeShell();

  std::shared_ptr<Window> get_window(const std::string& label) override;
  std::vector<std::string> window_labels() override;
  Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) override;
  Result<std::vector<MonitorInfo>> available_monitors() override;
  Result<std::optional<MonitorInfo>> primary_monitor() override;
  Result<CursorPosition> cursor_position() override;
  // Answers what `set_file_choice` set (an error until then) and keeps the
  // request.
  Result<std::optional<std::string>> choose_file(const FileChoice& choice) override;
  Result<void> emit(const std::string& event, const Json& payload) override;
  Result<void> emit_to(const std::string& label, const std::string& event, const Json& payload) override;
  ListenerId listen(const std::string& event, EventListener listener) override;
  void unlisten(ListenerId id) override;
  Result<void> run_on_main_thread(std::function<void()> task) override;
  bool is_main_thread() const override;
  void exit(int code) override;
  void restart() override;
  Result<std::shared_ptr<TrayIcon>> create_tray_icon(const TrayIconOptions& options) override;

  // --- Test controls -------------------------------------------------------

  // Every event emitted so far, in order; `events_named` filters by name.
  std::vector<EmittedEvent> emitted() const;
  std::vector<EmittedEvent> events_named(const std::string& name) const;
  void clear_emitted();

  // The fake window with `label` (nullptr when none was created).
  std::shared_ptr<FakeWindow> fake_window(const std::string& label);
  // Every window ever created, in order of creation (closed ones included).
  std::vector<std::string> created_labels() const;

  void set_monitors(std::vector<MonitorInfo> monitors);  // first is primary
  // nullopt: the pointer cannot be read (the default).
  void set_cursor_position(std::optional<CursorPosition> position);
  void set_file_choice(Result<std::optional<std::string>> answer);
  std::vector<FileChoice> file_choices_asked();
  void set_main_thread(std::thread::id id);
  // Runs posted main-thread tasks at once instead of queueing them.
  void set_run_main_tasks_immediately(bool immediately);
  // Runs the queued main-thread tasks (and those they post); returns how many ran.
  std::size_t run_pending_main_tasks();
  std::size_t pending_main_tasks() const;

  // A page sends a front-end event: the listeners of that name run now.
  void deliver_frontend_event(const std::string& name, const Json& payload, const std::string& window_label = "main");

  // A page calls a command: the handler set here gets the call as the real
  // shell would hand it over (unknown names are answered "Command <name> not
  // found"). Waits up to `timeout` for the answer; nullopt when none came.
  void set_command_handler(CommandHandler handler);
  std::optional<CommandAnswer> call_command(const std::string& name, CommandPayload payload,
                                            std::optional<std::string> window_label = "main",
                                            std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

  // A page's bridge posts the message `text` (the format of shell/bridge.h;
  // the fake needs no key): read and served as the desktop shell reads and
  // serves it. Returns the answer of an "invoke" message (waiting up to
  // `timeout`); nullopt for an emit, a message that cannot be read or one
  // without a call id, which no answer can reach.
  std::optional<CommandAnswer> post_bridge_message(const std::string& text, const std::string& window_label = "main",
                                                   std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

  // Failure injection: the next emits / main-thread posts / window creations fail.
  void fail_next_emit(const std::string& message);
  void fail_next_post(const std::string& message);
  void fail_next_create_window(const std::string& message);
  // Once the loop has ended, posting fails with this message.
  void end_loop(const std::string& message = "event loop has ended");

  // The tray icon made so far (nullptr before), and a failure for the next make.
  std::shared_ptr<FakeTrayIcon> fake_tray() const;
  void fail_next_create_tray(const std::string& message);

  std::optional<int> exit_code() const;
  int restart_count() const;

 private:
  friend class FakeWindow;
  Result<void> take_emit_failure();

  mutable std::mutex mutex_;
  std::thread::id main_thread_;
  std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
  std::vector<std::string> created_labels_;
  std::vector<MonitorInfo> monitors_;
  std::optional<CursorPosition> cursor_;
  std::optional<Result<std::optional<std::string>>> file_choice_;
  std::vector<FileChoice> file_choices_asked_;
  std::vector<EmittedEvent> emitted_;
  std::map<ListenerId, std::pair<std::string, EventListener>> listeners_;
  ListenerId next_listener_ = 1;
  std::deque<std::function<void()>> main_tasks_;
  bool run_immediately_ = false;
  std::optional<std::string> emit_failure_;
  std::optional<std::string> post_failure_;
  std::optional<std::string> create_failure_;
  std::optional<std::string> tray_failure_;
  std::shared_ptr<FakeTrayIcon> tray_;
  std::optional<std::string> loop_ended_;
  std::optional<int> exit_code_;
  CommandHandler command_handler_;
  int restarts_ = 0;
};

}  // namespace brindlow::shell::fake
