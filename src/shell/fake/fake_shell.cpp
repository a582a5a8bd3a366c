/*
 * Plays the desktop shell in memory, so a test can drive the core and observe it without real
 * windows. Calls from the core change plain fields and are partly logged or counted; the test
 * reads these back, arms one-shot failures, and acts as the page through call_command and
 * post_bridge_message. Tasks posted from other threads normally wait in a queue until the test
 * runs them. The shell, each window and the tray icon have their own mutex, and callbacks run with
 * it released. Windows hold a raw pointer to their shell, which must outlive their use of it.
 */
#include "shell/fake/fake_shell.h"

#include <charconv>

#include "shell/bridge.h"

namespace brindlow::shell::fake {

namespace {
std::string number(double value) {
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}
}  // namespace

// The parameter is already moved from when visible_ is set, so the flag is read from options_,
// which must be declared before visible_.
FakeWindow::FakeWindow(FakeShell* shell, WindowOptions options)
    : shell_(shell), options_(std::move(options)), visible_(options_.visible) {}

// The common first step of the window operations: refuses a closed window, logs the call, then
// reports a failure armed for it. `operation` is the bare name that fail_next() uses, while `call`
// also carries the arguments. The lock ends with this method, so callers take it again to change
// their own state.
Result<void> FakeWindow::record(const std::string& operation, const std::string& call) {
  std::lock_guard lock(mutex_);
  if (closed_) return err("window not found");
  // Logged before the failure is looked up, so a call that is made to fail still shows in calls();
  // one on a closed window does not.
  calls_.push_back(call);
  auto failure = failures_.find(operation);
  if (failure != failures_.end()) {
    std::string message = failure->second;
    // Erased on use: the next call of the same operation succeeds again. The message is copied out
    // first because erasing destroys it.
    failures_.erase(failure);
    return err(message);
  }
  return ok();
}

Result<void> FakeWindow::show() {
  BRINDLOW_TRY(record("show", "show"));
  std::lock_guard lock(mutex_);
  // Reached only when record() succeeded, so a failed show leaves the window as it was. Focus is
  // not touched; that takes set_focus().
  visible_ = true;
  return ok();
}

Result<void> FakeWindow::hide() {
  BRINDLOW_TRY(record("hide", "hide"));
  std::lock_guard lock(mutex_);
  visible_ = false;
  // A hidden window cannot keep the focus, and showing it again does not give it back.
  focused_ = false;
  return ok();
}

Result<void> FakeWindow::set_focus() {
  BRINDLOW_TRY(record("set_focus", "set_focus"));
  std::lock_guard lock(mutex_);
  focused_ = true;
  return ok();
}

// Marks the window closed, then takes it out of the shell's map, which frees its label for a new
// window. A handle still held keeps working for calls() and closed(), while a second close() fails
// in record() with "window not found".
Result<void> FakeWindow::close() {
  BRINDLOW_TRY(record("close", "close"));
  {
    // This scope releases the window's lock before the shell's is taken. The two are not held
    // together here, so no lock order between them has to be kept.
    std::lock_guard lock(mutex_);
    closed_ = true;
    visible_ = false;
  }
  std::lock_guard lock(shell_->mutex_);
  shell_->windows_.erase(options_.label);
  return ok();
}

Result<bool> FakeWindow::is_visible() {
  BRINDLOW_TRY(record("is_visible", "is_visible"));
  std::lock_guard lock(mutex_);
  return visible_;
}

Result<void> FakeWindow::set_size(double width, double height) {
  return record("set_size", "set_size " + number(width) + "x" + number(height));
}

Result<void> FakeWindow::set_min_size(double width, double height) {
  return record("set_min_size", "set_min_size " + number(width) + "x" + number(height));
}

Result<void> FakeWindow::set_position(double x, double y) {
  return record("set_position", "set_position " + number(x) + "," + number(y));
}

Result<void> FakeWindow::center() { return record("center", "center"); }

Result<void> FakeWindow::set_always_on_top(bool on_top) {
  return record("set_always_on_top", std::string("set_always_on_top ") + (on_top ? "true" : "false"));
}

Result<void> FakeWindow::set_ignore_cursor_events(bool ignore) {
  return record("set_ignore_cursor_events", std::string("set_ignore_cursor_events ") + (ignore ? "true" : "false"));
}

// Reports the first monitor of the shell's list wherever the window was placed; an empty list
// gives an empty optional, not an error.
Result<std::optional<MonitorInfo>> FakeWindow::current_monitor() {
  BRINDLOW_TRY(record("current_monitor", "current_monitor"));
  std::lock_guard lock(shell_->mutex_);
  if (shell_->monitors_.empty()) return std::optional<MonitorInfo>();
  return std::optional<MonitorInfo>(shell_->monitors_.front());
}

Result<double> FakeWindow::scale_factor() {
  BRINDLOW_TRY(record("scale_factor", "scale_factor"));
  std::lock_guard lock(shell_->mutex_);
  // With no monitors the scale falls back to 1.0, so the caller still gets a usable factor.
  return shell_->monitors_.empty() ? 1.0 : shell_->monitors_.front().scale_factor;
}

Result<AppTheme> FakeWindow::theme() {
  BRINDLOW_TRY(record("theme", "theme"));
  std::lock_guard lock(mutex_);
  // Until a test calls set_theme(), or after it passes nullopt, reading the theme fails; this lets
  // a test exercise the core's fallback.
  if (!theme_) return err("the appearance cannot be read");
  return *theme_;
}

void FakeWindow::set_theme(std::optional<AppTheme> theme) {
  std::lock_guard lock(mutex_);
  theme_ = theme;
}

// Uses up the failure armed for `operation`, if there is one. The caller must already hold mutex_,
// because failures_ is read and changed here without locking.
Result<void> FakeTrayIcon::take_failure(const std::string& operation) {
  auto found = failures_.find(operation);
  if (found == failures_.end()) return ok();
  std::string message = found->second;
  failures_.erase(found);
  return err(message);
}

Result<void> FakeTrayIcon::set_menu(const TrayMenu& menu) {
  std::lock_guard lock(mutex_);
  // Checked before any change, so a failed call keeps the old menu and is not counted in
  // menu_sets().
  BRINDLOW_TRY(take_failure("set_menu"));
  menu_ = menu;
  ++menu_sets_;
  return ok();
}

Result<void> FakeTrayIcon::set_icon(const std::filesystem::path& icon) {
  std::lock_guard lock(mutex_);
  BRINDLOW_TRY(take_failure("set_icon"));
  icon_ = icon;
  return ok();
}

Result<void> FakeTrayIcon::set_icon_as_template(bool is_template) {
  std::lock_guard lock(mutex_);
  BRINDLOW_TRY(take_failure("set_icon_as_template"));
  template_ = is_template;
  return ok();
}

Result<void> FakeTrayIcon::set_visible(bool visible) {
  std::lock_guard lock(mutex_);
  BRINDLOW_TRY(take_failure("set_visible"));
  visible_ = visible;
  return ok();
}

Result<void> FakeTrayIcon::set_tooltip(const std::string& text) {
  std::lock_guard lock(mutex_);
  tooltip_ = text;
  return ok();
}

std::string FakeTrayIcon::tooltip() const {
  std::lock_guard lock(mutex_);
  return tooltip_;
}

std::optional<TrayMenu> FakeTrayIcon::menu() const {
  std::lock_guard lock(mutex_);
  return menu_;
}
std::filesystem::path FakeTrayIcon::icon() const {
  std::lock_guard lock(mutex_);
  return icon_;
}
bool FakeTrayIcon::visible() const {
  std::lock_guard lock(mutex_);
  return visible_;
}
bool FakeTrayIcon::is_template() const {
  std::lock_guard lock(mutex_);
  return template_;
}
int FakeTrayIcon::menu_sets() const {
  std::lock_guard lock(mutex_);
  return menu_sets_;
}
void FakeTrayIcon::fail_next(const std::string& operation, const std::string& message) {
  std::lock_guard lock(mutex_);
  failures_[operation] = message;
}
void FakeTrayIcon::click(const std::string& item_id) {
  // Called without mutex_, so the handler may change the menu or icon from inside the click. The
  // id is passed on without being looked up in the current menu.
  if (options_.on_menu_event) options_.on_menu_event(item_id);
}

Result<std::shared_ptr<TrayIcon>> FakeShell::create_tray_icon(const TrayIconOptions& options) {
  std::lock_guard lock(mutex_);
  // An armed failure comes first and is used up even when an icon already exists; nothing is
  // created, so a retry can succeed.
  if (tray_failure_) {
    std::string message = *tray_failure_;
    tray_failure_.reset();
    return err(message);
  }
  if (tray_) return err("a status-bar icon already exists");
  tray_ = std::make_shared<FakeTrayIcon>(options);
  // The shell keeps its own reference as well, so the test can still inspect the icon through
  // fake_tray() after the core lets go of its handle.
  return std::shared_ptr<TrayIcon>(tray_);
}

std::shared_ptr<FakeTrayIcon> FakeShell::fake_tray() const {
  std::lock_guard lock(mutex_);
  return tray_;
}

void FakeShell::fail_next_create_tray(const std::string& message) {
  std::lock_guard lock(mutex_);
  tray_failure_ = message;
}

std::vector<std::string> FakeWindow::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}
bool FakeWindow::visible() const {
  std::lock_guard lock(mutex_);
  return visible_;
}
bool FakeWindow::focused() const {
  std::lock_guard lock(mutex_);
  return focused_;
}
// Sets the focus from the test's side, as when the person switches windows: nothing is logged and
// no armed failure is used up.
void FakeWindow::set_focused(bool focused) {
  std::lock_guard lock(mutex_);
  focused_ = focused;
}

// Not recorded among the calls: the key recording asks before every event it
// forwards, which would drown the calls a test looks for.
Result<bool> FakeWindow::has_focus() {
  std::lock_guard lock(mutex_);
  // Counted before the closed check, so questions put to a closed window count too.
  ++focus_asks_;
  if (closed_) return err("window not found");
  return focused_;
}

int FakeWindow::focus_asks() const {
  std::lock_guard lock(mutex_);
  return focus_asks_;
}

bool FakeWindow::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}
// Arms one failure per operation name; arming the same name again before it is used replaces the
// message.
void FakeWindow::fail_next(const std::string& operation, const std::string& message) {
  std::lock_guard lock(mutex_);
  failures_[operation] = message;
}

// The constructing thread counts as the main thread until set_main_thread() names another. One
// monitor is present from the start, so monitor queries have an answer without any setup.
FakeShell::FakeShell() : main_thread_(std::this_thread::get_id()) {
  monitors_.push_back(MonitorInfo{"FAKE-1", {0, 0, 1920, 1080}, {0, 0, 1920, 1050}, 1.0});
}

std::shared_ptr<Window> FakeShell::get_window(const std::string& label) { return fake_window(label); }

std::shared_ptr<FakeWindow> FakeShell::fake_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second;
}

std::vector<std::string> FakeShell::window_labels() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

Result<std::shared_ptr<Window>> FakeShell::create_window(const WindowOptions& options) {
  std::lock_guard lock(mutex_);
  // Taken before the duplicate check and before anything is stored, so a failed creation leaves
  // neither a window nor an entry in created_labels().
  if (create_failure_) {
    std::string message = *create_failure_;
    create_failure_.reset();
    return err(message);
  }
  if (windows_.count(options.label)) {
    return err("a window with the label `" + options.label + "` already exists");
  }
  auto window = std::make_shared<FakeWindow>(this, options);
  windows_[options.label] = window;
  // Kept after the window closes: creating "main", closing it and creating it again lists "main"
  // twice here but once in window_labels().
  created_labels_.push_back(options.label);
  return std::shared_ptr<Window>(window);
}

Result<std::vector<MonitorInfo>> FakeShell::available_monitors() {
  std::lock_guard lock(mutex_);
  return monitors_;
}

Result<std::optional<MonitorInfo>> FakeShell::primary_monitor() {
  std::lock_guard lock(mutex_);
  if (monitors_.empty()) return std::optional<MonitorInfo>();
  return std::optional<MonitorInfo>(monitors_.front());
}

Result<CursorPosition> FakeShell::cursor_position() {
  std::lock_guard lock(mutex_);
  if (!cursor_) return err("the cursor position is unavailable");
  return *cursor_;
}

// One armed failure serves both emit() and emit_to(), whichever comes first. The caller must hold
// mutex_.
Result<void> FakeShell::take_emit_failure() {
  if (emit_failure_) {
    std::string message = *emit_failure_;
    emit_failure_.reset();
    return err(message);
  }
  return ok();
}

Result<void> FakeShell::emit(const std::string& event, const Json& payload) {
  {
    // The scope must end before deliver_frontend_event(), which locks the same mutex. An armed
    // failure returns from here, so the event is neither recorded nor delivered.
    std::lock_guard lock(mutex_);
    BRINDLOW_TRY(take_emit_failure());
    emitted_.push_back(EmittedEvent{std::nullopt, event, payload});
  }
  // An application-wide emit reaches the core's own listeners as well.
  deliver_frontend_event(event, payload, "");
  return ok();
}

// Only records the event under its target label; unlike emit(), it does not reach listeners
// registered with listen().
Result<void> FakeShell::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  std::lock_guard lock(mutex_);
  BRINDLOW_TRY(take_emit_failure());
  emitted_.push_back(EmittedEvent{label, event, payload});
  return ok();
}

ListenerId FakeShell::listen(const std::string& event, EventListener listener) {
  std::lock_guard lock(mutex_);
  ListenerId id = next_listener_++;
  listeners_[id] = {event, std::move(listener)};
  return id;
}

// An unknown id is ignored. A delivery already under way works on copies, so the listener may
// still be called once after this returns.
void FakeShell::unlisten(ListenerId id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

// Runs the task inline on the main thread, or on any thread in immediate mode, and otherwise
// queues it for run_pending_main_tasks(). An inline task runs ahead of those already queued.
Result<void> FakeShell::run_on_main_thread(std::function<void()> task) {
  bool run_now = false;
  {
    std::lock_guard lock(mutex_);
    if (post_failure_) {
      std::string message = *post_failure_;
      post_failure_.reset();
      return err(message);
    }
    // Unlike the one-shot failure above, this stays set: every later post is refused, even from
    // the main thread.
    if (loop_ended_) return err(*loop_ended_);
    run_now = run_immediately_ || std::this_thread::get_id() == main_thread_;
    if (!run_now) main_tasks_.push_back(std::move(task));
  }
  // Run after the lock is released, since the task may well call back into the shell.
  if (run_now) task();
  return ok();
}

bool FakeShell::is_main_thread() const {
  std::lock_guard lock(mutex_);
  return std::this_thread::get_id() == main_thread_;
}

void FakeShell::exit(int code) {
  std::lock_guard lock(mutex_);
  // The first code wins: exit(3) followed by exit(0) leaves 3. The process itself keeps running,
  // and the test reads the code from exit_code().
  if (!exit_code_) exit_code_ = code;
}

void FakeShell::restart() {
  std::lock_guard lock(mutex_);
  ++restarts_;
}

std::vector<EmittedEvent> FakeShell::emitted() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}

std::vector<EmittedEvent> FakeShell::events_named(const std::string& name) const {
  std::lock_guard lock(mutex_);
  std::vector<EmittedEvent> matching;
  for (const auto& event : emitted_) {
    if (event.name == name) matching.push_back(event);
  }
  return matching;
}

void FakeShell::clear_emitted() {
  std::lock_guard lock(mutex_);
  emitted_.clear();
}

std::vector<std::string> FakeShell::created_labels() const {
  std::lock_guard lock(mutex_);
  return created_labels_;
}

void FakeShell::set_monitors(std::vector<MonitorInfo> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

Result<std::optional<std::string>> FakeShell::choose_file(const FileChoice& choice) {
  std::lock_guard lock(mutex_);
  // Recorded before the answer is looked at, so the test sees the request even when no answer was
  // set.
  file_choices_asked_.push_back(choice);
  if (!file_choice_) return err("this shell has no file chooser");
  // The answer is copied, not used up, so it serves later requests too. It may itself be an error,
  // to imitate a chooser that fails.
  return *file_choice_;
}

void FakeShell::set_file_choice(Result<std::optional<std::string>> answer) {
  std::lock_guard lock(mutex_);
  file_choice_.emplace(std::move(answer));
}

std::vector<Shell::FileChoice> FakeShell::file_choices_asked() {
  std::lock_guard lock(mutex_);
  return file_choices_asked_;
}

void FakeShell::set_cursor_position(std::optional<CursorPosition> position) {
  std::lock_guard lock(mutex_);
  cursor_ = position;
}

void FakeShell::set_main_thread(std::thread::id id) {
  std::lock_guard lock(mutex_);
  main_thread_ = id;
}

void FakeShell::set_run_main_tasks_immediately(bool immediately) {
  std::lock_guard lock(mutex_);
  // Affects later posts only; tasks already queued stay there until run_pending_main_tasks().
  run_immediately_ = immediately;
}

// Runs queued tasks in posting order on the calling thread until the queue is empty, including
// those added meanwhile: one queued task that leads to another being queued gives a result of 2.
std::size_t FakeShell::run_pending_main_tasks() {
  std::size_t ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (main_tasks_.empty()) return ran;
      task = std::move(main_tasks_.front());
      // Taken off the queue before it runs and with the lock dropped, so the task can post again.
      main_tasks_.pop_front();
    }
    task();
    ++ran;
  }
}

std::size_t FakeShell::pending_main_tasks() const {
  std::lock_guard lock(mutex_);
  return main_tasks_.size();
}

void FakeShell::deliver_frontend_event(const std::string& name, const Json& payload, const std::string& window_label) {
  // Copied under the lock, so listeners can be added or removed during delivery without disturbing
  // this loop; such changes take effect from the next event.
  std::vector<EventListener> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, entry] : listeners_) {
      if (entry.first == name) matching.push_back(entry.second);
    }
  }
  // Listeners run unlocked so they may emit, listen or post themselves.
  FrontendEvent event{name, payload, window_label};
  for (const auto& listener : matching) listener(event);
}

void FakeShell::set_command_handler(CommandHandler handler) {
  std::lock_guard lock(mutex_);
  command_handler_ = std::move(handler);
}

namespace {

// Where a call's one answer lands, for the test to wait on.
struct AnswerSlot {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<CommandAnswer> answer;

  static CommandReply reply_into(const std::shared_ptr<AnswerSlot>& slot) {
    // The sink shares ownership of the slot, so an answer that arrives after the test stopped
    // waiting still has a place to land.
    return CommandReply([slot](CommandAnswer answer) {
      {
        std::lock_guard lock(slot->mutex);
        slot->answer = std::move(answer);
      }
      slot->ready.notify_all();
    });
  }
  std::optional<CommandAnswer> wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    // The predicate returns at once when the answer came before the wait began, and ignores
    // spurious wake-ups. On timeout the optional is still empty.
    ready.wait_for(lock, timeout, [&] { return answer.has_value(); });
    return answer;
  }
};

}  // namespace

// Hands a call straight to the core's handler, skipping the JSON message that
// post_bridge_message() goes through. nullopt means that no answer came in time.
std::optional<CommandAnswer> FakeShell::call_command(const std::string& name, CommandPayload payload,
                                                     std::optional<std::string> window_label,
                                                     std::chrono::milliseconds timeout) {
  auto slot = std::make_shared<AnswerSlot>();
  CommandCall call;
  call.name = name;
  call.payload = std::move(payload);
  call.window_label = std::move(window_label);
  call.reply = AnswerSlot::reply_into(slot);
  CommandHandler handler;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the handler runs unlocked and may use the shell itself.
    handler = command_handler_;
  }
  // std::move only offers the call: a handler that does not know the name leaves it here with its
  // reply intact. If the reply was moved away after all, reject() finds no sink and does nothing.
  if (!handler || !handler(std::move(call))) call.reply.reject(command_not_found_message(name));
  return slot->wait(timeout);
}

// Takes the raw text a page would post and treats it as the bridge does. nullopt covers unreadable
// text, an emit, an invoke without an integer id, and an answer that did not come in time.
std::optional<CommandAnswer> FakeShell::post_bridge_message(const std::string& text, const std::string& window_label,
                                                            std::chrono::milliseconds timeout) {
  auto parsed = parse_page_message(text);
  if (!parsed || !parsed->envelope.is_object()) return std::nullopt;
  const Json& message = parsed->envelope;
  if (message.value("kind", "") == "emit") {
    // Only an emit is dropped for nesting too deep; an invoke goes on to serve_invoke(), which
    // answers it with the refusal.
    if (parsed->refusal) return std::nullopt;
    deliver_frontend_event(message.value("event", ""), message.value("payload", Json()), window_label);
    return std::nullopt;
  }
  if (message.value("kind", "") != "invoke" || !invoke_id(message)) return std::nullopt;
  auto slot = std::make_shared<AnswerSlot>();
  CommandHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = command_handler_;
  }
  // `message` refers into `parsed`, so it must not be used after this move.
  serve_invoke(std::move(parsed).value(), window_label, AnswerSlot::reply_into(slot), handler);
  return slot->wait(timeout);
}

void FakeShell::fail_next_emit(const std::string& message) {
  std::lock_guard lock(mutex_);
  emit_failure_ = message;
}
void FakeShell::fail_next_post(const std::string& message) {
  std::lock_guard lock(mutex_);
  post_failure_ = message;
}
void FakeShell::fail_next_create_window(const std::string& message) {
  std::lock_guard lock(mutex_);
  create_failure_ = message;
}
// Makes later posts fail with this message. Tasks queued earlier are kept and can still be run.
void FakeShell::end_loop(const std::string& message) {
  std::lock_guard lock(mutex_);
  loop_ended_ = message;
}

std::optional<int> FakeShell::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

int FakeShell::restart_count() const {
  std::lock_guard lock(mutex_);
  return restarts_;
}

}  // namespace brindlow::shell::fake
