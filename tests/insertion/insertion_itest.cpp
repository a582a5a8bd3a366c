// Paste into a real GTK entry under the test display, through the XTest key
// synthesis and the GTK clipboard, with xclip as the outside reader.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtk_entry_window.h"
#include "insertion_fixture.h"
#include "os/clipboard.h"
#include "os/key_synth.h"
#include "insertion/clipboard.h"
#include "insertion/insertion_dispatch.h"
#include "os/caret_text.h"
#include "os/focused_window.h"
#include "support/background_program.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/window_manager.h"
#include "support/wait.h"

// Last: its macros (None, Status, ...) would rewrite the names of the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace brindlow::insertion {
namespace {

using settings::PasteMethod;

// A chat-like target in a process of its own (this test program started
// again with ENTRY_TARGET_VARIABLE set): a GTK entry whose "activate"
// handler, run by Return, writes the text it holds at that moment. It
// fetches pasted text from our clipboard over X like any other program,
// which an entry in this process would not do.
constexpr const char* ENTRY_TARGET_VARIABLE = "BRINDLOW_TEST_ENTRY_TARGET";

[[noreturn]] void run_entry_target() {
  if (!gtk_init_check(nullptr, nullptr)) std::_Exit(3);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 80);
  GtkWidget* entry = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(window), entry);
  gtk_window_set_title(GTK_WINDOW(window), "Entry target");
  // Empties itself on send, as a chat box does.
  g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkEntry* e, gpointer) {
                     std::printf("activate:%s\n", gtk_entry_get_text(e));
                     std::fflush(stdout);
                     gtk_entry_set_text(e, "");
                   }),
                   nullptr);
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  static bool announced = false;
  // Takes the focus until it has it (no window manager gives it), then
  // says so once and leaves the focus to whoever takes it next.
  g_timeout_add(20, +[](gpointer data) -> gboolean {
    auto* w = static_cast<GtkWidget*>(data);
    if (gtk_window_is_active(GTK_WINDOW(w))) {
      if (!announced) {
        announced = true;
        std::printf("ready\n");
        std::fflush(stdout);
      }
      return G_SOURCE_REMOVE;
    }
    if (GdkWindow* g = gtk_widget_get_window(w)) gdk_window_focus(g, GDK_CURRENT_TIME);
    return G_SOURCE_CONTINUE;
  }, window);
  // Ends with its parent: the pipe of its standard input closes.
  GIOChannel* in = g_io_channel_unix_new(0);
  g_io_add_watch(in, GIOCondition(G_IO_HUP | G_IO_IN | G_IO_ERR), +[](GIOChannel*, GIOCondition, gpointer) -> gboolean {
    std::_Exit(0);
  }, nullptr);
  gtk_main();
  std::_Exit(0);
}

const bool ENTRY_TARGET_STARTED = [] {
  if (std::getenv(ENTRY_TARGET_VARIABLE)) run_entry_target();
  return false;
}();

class EntryTargetProcess {
 public:
  bool start() {
    int out[2];
    int in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return false;
    // Built before the fork: the child of a threaded process may only make
    // async-signal-safe calls until it runs the new program.
    std::vector<std::string> env{std::string(ENTRY_TARGET_VARIABLE) + "=1"};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char name[] = "entry-target";
    char* argv[] = {name, nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execve("/proc/self/exe", argv, envp.data());
      std::_Exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_child_ = in[1];
    from_child_ = out[0];
    return pid_ > 0;
  }

  ~EntryTargetProcess() {
    if (to_child_ >= 0) close(to_child_);
    if (pid_ > 0) {
      int status = 0;
      if (!wait_exit(status)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    if (from_child_ >= 0) close(from_child_);
  }

  // The next line the target writes, without its line feed; nullopt when
  // none came within `limit`.
  std::optional<std::string> next_line(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd fd{from_child_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[512];
      const ssize_t n = read(from_child_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  bool wait_exit(int& status) {
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string buffer_;
};

std::string xclip_read(const std::string& target = "UTF8_STRING") {
  auto r = testing::run_process({"/usr/bin/xclip", "-selection", "clipboard", "-t", target, "-o"}, {.env = {}, .timeout_seconds = 10});
  return r.exit_code == 0 ? r.out : "<xclip failed: " + r.err + ">";
}

void xclip_write(const std::string& text) {
  // xclip stays in the background to serve the selection; its streams go
  // to /dev/null so the run returns at once. It takes the selection a
  // moment later, and a paste in between would be overwritten by it: the
  // clipboard is ours again only once it reads back.
  testing::run_process({"/bin/sh", "-c", "printf %s \"$1\" | xclip -selection clipboard -i >/dev/null 2>&1", "sh", text});
  EXPECT_TRUE(testing::wait_for([&] { return xclip_read() == text; }, std::chrono::seconds(60)))
      << "xclip never served \"" << text << "\"";
}

// Another program that takes the clipboard and then never answers a request
// for its content, as a hung one would. It counts the requests it ignores.
class SilentClipboardOwner {
 public:
  bool start() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return false;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    const Atom board = XInternAtom(display_, "CLIPBOARD", False);
    XSetSelectionOwner(display_, board, window_, CurrentTime);
    XSync(display_, False);
    if (XGetSelectionOwner(display_, board) != window_) return false;
    listener_ = std::thread([this] { ignore_requests(); });
    return true;
  }

  ~SilentClipboardOwner() {
    stop_ = true;
    if (listener_.joinable()) listener_.join();
    if (display_) {
      XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
  }

  // The targets asked for so far, in order.
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void ignore_requests() {
    const int fd = ConnectionNumber(display_);
    while (!stop_) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != SelectionRequest) continue;
        char* name = XGetAtomName(display_, event.xselectionrequest.target);
        std::lock_guard lock(mutex_);
        requests_.emplace_back(name ? name : "?");
        if (name) XFree(name);
      }
      pollfd ready{fd, POLLIN, 0};
      poll(&ready, 1, 20);
    }
  }

  Display* display_ = nullptr;  // used by the listener only, once started
  Window window_ = 0;
  std::atomic<bool> stop_{false};
  std::thread listener_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

class DesktopPaste : public ::testing::Test {
 protected:
  testing::GtkEntryWindow window;
  testing::InsertionFixture fx;

  void SetUp() override {
    if (!window.start()) GTEST_SKIP() << "no X display (run under scripts/test-env)";
    if (::access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "xclip is not installed";
    ASSERT_TRUE(window.focus()) << "the entry window never became active";
    fx.shell->set_main_thread(window.thread_id());
    fx.facilities->clipboard = os::make_system_clipboard();
    fx.facilities->key_synth_factory = os::make_system_key_synth_factory(Clock::real());
    fx.facilities->clock = Clock::real();
  }

  Result<void> paste_on_main(std::string text) {
    return window.call([&] { return clipboard::paste(text, fx.app); });
  }
};

TEST_F(DesktopPaste, CtrlVLandsInTheEntryAndTheClipboardComesBack) {
  fx.settings.paste_method = PasteMethod::CtrlV;
  xclip_write("original clip");
  ASSERT_EQ(xclip_read(), "original clip");
  auto pasted = paste_on_main("Hello from Brindlow");
  ASSERT_TRUE(pasted.is_ok()) << pasted.error();
  EXPECT_EQ(window.wait_for_text("Hello from Brindlow"), "Hello from Brindlow");
  EXPECT_EQ(xclip_read(), "Hello from Brindlow");
  ASSERT_EQ(fx.pending_restores(), 1u);
  fx.run_restore();  // from this thread, as the restore thread would
  EXPECT_EQ(xclip_read(), "original clip");
}

TEST_F(DesktopPaste, EmailPasteOffersHtmlAndPlainText) {
  fx.settings.paste_method = PasteMethod::CtrlV;
  fx.set_category(AppContextCategory::Email);
  xclip_write("before");
  const std::string text = "a<b & c\nd";
  ASSERT_TRUE(paste_on_main(text).is_ok());
  const std::string html = xclip_read("text/html");
  EXPECT_NE(html.find("<span>a&lt;b &amp; c<br>d</span>"), std::string::npos) << html;
  EXPECT_NE(html.find("charset=utf-8"), std::string::npos) << html;
  EXPECT_EQ(xclip_read("UTF8_STRING"), text);
  fx.run_restore();
  EXPECT_EQ(xclip_read(), "before");
}

TEST_F(DesktopPaste, DirectTypesCharactersOutsideTheKeymap) {
  fx.settings.paste_method = PasteMethod::Direct;
  window.clear();
  const std::string text = "Typed: Hé € ok?";
  // Typing needs no main thread; from here the entry's loop reads the keys
  // while they arrive, as another application would.
  auto typed = clipboard::paste(text, fx.app);
  ASSERT_TRUE(typed.is_ok()) << typed.error();
  EXPECT_EQ(window.wait_for_text(text), text);
}

TEST_F(DesktopPaste, AutoSubmitPressesReturnOnlyOnceTheTargetHoldsTheText) {
  // Through the dispatch, as a dictation ends: the job on the main thread
  // hands the paste to the lane, and the main loop answers the target's
  // request for the text while the lane waits to press Return.
  EntryTargetProcess target;
  ASSERT_TRUE(target.start());
  ASSERT_EQ(target.next_line(), "ready");
  std::thread lane;
  fx.facilities->spawn_paste = [&](std::function<void()> task) { lane = std::thread(std::move(task)); };
  fx.settings.paste_method = PasteMethod::CtrlV;
  fx.settings.auto_submit = true;
  const std::string text = "The Brindlow dictation works.";
  dispatch_text_insertion(fx.app, 1, text, nullptr);
  EXPECT_EQ(window.call([&] { return fx.shell->run_pending_main_tasks(); }), 1u);
  EXPECT_EQ(target.next_line(), "activate:" + text);
  ASSERT_TRUE(lane.joinable());
  lane.join();
  EXPECT_EQ(fx.pending_restores(), 1u);
}

// A paste saves the clipboard to put it back: an owner that never answers
// gets one request (what it offers), the wait for it is bounded, and the text
// still goes in; with nothing read, nothing is put back over the text.
TEST_F(DesktopPaste, AClipboardOwnerThatNeverAnswersIsAskedOnceAndTheTextStillGoesIn) {
  SilentClipboardOwner owner;
  ASSERT_TRUE(owner.start());
  fx.settings.paste_method = PasteMethod::CtrlV;
  window.clear();
  const std::string text = "Pasted past a hung clipboard owner";
  // From this thread, as the paste lane does: the window's loop stays free.
  auto pasted = clipboard::paste(text, fx.app);
  ASSERT_TRUE(pasted.is_ok()) << pasted.error();
  EXPECT_EQ(window.wait_for_text(text), text);
  const std::vector<std::string> asked = owner.requests();
  EXPECT_EQ(asked, std::vector<std::string>{"TARGETS"});
  EXPECT_EQ(xclip_read(), text);
  while (fx.pending_restores() > 0) fx.run_restore();
  EXPECT_EQ(xclip_read(), text);
}

// A real xterm under a window manager, running `cat > file`: what reaches
// the terminal ends up in the file once Return is pressed.
class TerminalPaste : public DesktopPaste {
 protected:
  testing::TempDir scratch;
  std::optional<testing::WindowManager> manager;
  std::optional<testing::BackgroundProgram> xterm;
  std::shared_ptr<os::FocusedWindowSource> windows = os::make_system_focused_window_source();

  void SetUp() override {
    DesktopPaste::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (::access("/usr/bin/xterm", X_OK) != 0) GTEST_SKIP() << "needs xterm (scripts/bootstrap installs it)";
    if (!testing::WindowManager::installed()) GTEST_SKIP() << "needs openbox (scripts/bootstrap installs it)";
    manager.emplace(testing::WindowManager::Config::Empty, scratch.path());
    ASSERT_TRUE(manager->running()) << "openbox did not take over the display";
    xterm.emplace(std::vector<std::string>{"/usr/bin/xterm", "-e", "/bin/sh", "-c", "exec cat > \"$0\"",
                                           (scratch / "typed.txt").string()},
                  std::map<std::string, std::optional<std::string>>{{"DISPLAY", std::getenv("DISPLAY")}},
                  scratch / "xterm.log");
    // The window manager gives the new window the focus.
    ASSERT_TRUE(testing::wait_for(
        [&] {
          auto focused = windows->focused_window();
          return focused && focused->window_class == "XTerm";
        },
        std::chrono::seconds(30)))
        << "the xterm never had the focus";
    fx.facilities->focused_windows = windows;
  }

  std::string typed() {
    std::ifstream in(scratch / "typed.txt");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  void press_return() {
    auto r = testing::run_process({"/usr/bin/xdotool", "key", "Return"}, {.env = {}, .timeout_seconds = 10});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
};

TEST_F(TerminalPaste, TheDefaultPasteLandsWholeInAnXterm) {
  fx.settings.paste_method = settings::AppSettings{}.paste_method;
  xclip_write("original clip");
  auto pasted = paste_on_main("Dictated into a terminal, every word.");
  ASSERT_TRUE(pasted.is_ok()) << pasted.error();
  press_return();
  EXPECT_TRUE(testing::wait_for([&] { return typed() == "Dictated into a terminal, every word.\n"; },
                                std::chrono::seconds(20)))
      << "the file holds \"" << typed() << "\"";
  ASSERT_EQ(fx.pending_restores(), 1u);
  fx.run_restore();
  EXPECT_EQ(xclip_read(), "original clip");
}

TEST_F(TerminalPaste, KeysTheTerminalIgnoresFailThePasteAndLeaveTheText) {
  // xterm has no Ctrl+Shift+V: it never asks for the text.
  fx.settings.paste_method = PasteMethod::CtrlShiftV;
  xclip_write("original clip");
  auto pasted = paste_on_main("Keep these words.");
  ASSERT_TRUE(pasted.is_err());
  EXPECT_NE(pasted.error().find("did not take the text"), std::string::npos) << pasted.error();
  EXPECT_EQ(xclip_read(), "Keep these words.");
  EXPECT_EQ(fx.pending_restores(), 0u);
}

// Dictations into a chat-like GTK field under a window manager, with one
// into an xterm in between: the field tells what stands before its caret,
// so a sentence it ends gets a space, however long ago and whatever went
// elsewhere meanwhile, and the field it emptied on send gets none.
TEST_F(DesktopPaste, DictationsJoinAsTypedInAGtkFieldAroundOneIntoAnXterm) {
  if (::access("/usr/bin/xterm", X_OK) != 0) GTEST_SKIP() << "needs xterm (scripts/bootstrap installs it)";
  if (!testing::WindowManager::installed()) GTEST_SKIP() << "needs openbox (scripts/bootstrap installs it)";
  testing::TempDir scratch;
  testing::WindowManager manager(testing::WindowManager::Config::Empty, scratch.path());
  ASSERT_TRUE(manager.running()) << "openbox did not take over the display";
  auto windows = os::make_system_focused_window_source();
  fx.facilities->focused_windows = windows;
  fx.facilities->caret_text = os::make_system_caret_text_source();
  fx.settings.paste_method = settings::AppSettings{}.paste_method;
  const auto focused_class = [&] {
    auto focused = windows->focused_window();
    return focused ? focused->window_class : std::string();
  };
  const auto activate = [&](const std::string& name) {
    auto r = testing::run_process({"/bin/sh", "-c",
                                   "w=$(timeout 20 xdotool search --sync --onlyvisible --name \"$0\" | head -n 1) && "
                                   "xdotool windowactivate --sync \"$w\"",
                                   name},
                                  {.env = {}, .timeout_seconds = 30});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  };
  const auto press_return = [] {
    auto r = testing::run_process({"/usr/bin/xdotool", "key", "Return"}, {.env = {}, .timeout_seconds = 10});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  };

  EntryTargetProcess chat;
  ASSERT_TRUE(chat.start());
  ASSERT_EQ(chat.next_line(), "ready");
  // The field takes the text only once its program has joined the
  // accessibility bus: its first line is what it held on send.
  ASSERT_TRUE(testing::wait_for([&] { return fx.facilities->caret_text->text_before_caret() == std::string(); },
                                std::chrono::seconds(30)))
      << "the GTK field never told its caret over the accessibility bus";
  ASSERT_TRUE(paste_on_main("I went home.").is_ok());
  ASSERT_TRUE(paste_on_main("Sleepy cats.").is_ok());
  ASSERT_TRUE(testing::wait_for(
      [&] {
        const auto before = fx.facilities->caret_text->text_before_caret();
        return before && before->ends_with(" cats.");
      },
      std::chrono::seconds(10)))
      << "the field's text before the caret is not what was pasted";

  testing::BackgroundProgram xterm({"/usr/bin/xterm", "-T", "Shell", "-e", "/bin/sh", "-c", "exec cat > \"$0\"",
                                    (scratch / "typed.txt").string()},
                                   {{"DISPLAY", std::getenv("DISPLAY")}}, scratch / "xterm.log");
  ASSERT_TRUE(testing::wait_for([&] { return focused_class() == "XTerm"; }, std::chrono::seconds(30)))
      << "the xterm never had the focus";
  ASSERT_TRUE(paste_on_main("A terminal line.").is_ok());

  activate("^Entry target$");
  ASSERT_TRUE(testing::wait_for([&] { return focused_class() != "XTerm"; }, std::chrono::seconds(10)));
  ASSERT_TRUE(paste_on_main("Purple lanterns.").is_ok());
  press_return();
  EXPECT_EQ(chat.next_line(), "activate:I went home. Sleepy cats. Purple lanterns.");
  // Sent: the field is empty again, though the last dictation into this
  // window ended a sentence.
  ASSERT_TRUE(testing::wait_for([&] { return fx.facilities->caret_text->text_before_caret() == std::string(); },
                                std::chrono::seconds(10)));
  ASSERT_TRUE(paste_on_main("New message.").is_ok());
  press_return();
  EXPECT_EQ(chat.next_line(), "activate:New message.");
  while (fx.pending_restores() > 0) fx.run_restore();
}

TEST_F(DesktopPaste, ImagesRoundTripThroughTheClipboard) {
  auto clip = fx.facilities->clipboard;
  const os::ClipboardImage image{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255}};
  ASSERT_TRUE(clip->write_image(image).is_ok());
  auto read = clip->read_image();
  ASSERT_TRUE(read.is_ok()) << read.error();
  EXPECT_EQ(read.value(), image);
  auto saved = clipboard::save_clipboard_content(*clip);
  EXPECT_EQ(saved.kind, SavedClipboardContent::Kind::Image);
}

}  // namespace
}  // namespace brindlow::insertion
