#pragma once
// A real GTK text entry in a window of its own, run by a GTK main loop on a
// thread of its own, which plays the application's main thread. For tests
// (and the paste benchmark) that need the desktop clipboard and a focused
// text field under Xvfb.

#include <fcntl.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "support/private_x_server.h"

namespace brindlow::testing {

// An X server of this process's own, so that keyboard focus and the
// clipboard are not shared with tests running beside it on the common test
// display. Started once per process (Xvfb picks a free display number and
// reports it), DISPLAY is pointed at it, and it is stopped at exit.
class PrivateDisplay {
 public:
  static bool ensure() {
    static PrivateDisplay display;
    return display.started_;
  }

 private:
  PrivateDisplay() {
    if (!std::getenv("DISPLAY")) return;
    server_.emplace();
    if (!server_->display()) return;
    ::setenv("DISPLAY", server_->display()->c_str(), 1);
    started_ = true;
  }

  std::optional<PrivateXServer> server_;
  bool started_ = false;
};

class GtkEntryWindow {
 public:
  // Told of every change of the entry, on the GTK thread, with what it
  // holds then; set before start().
  std::function<void(const std::string& text)> changed;

  // False when there is no display to open.
  bool start() {
    if (!PrivateDisplay::ensure()) return false;
    std::promise<bool> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, &ready] {
      if (!gtk_init_check(nullptr, nullptr)) {
        ready.set_value(false);
        return;
      }
      loop_ = g_main_loop_new(nullptr, FALSE);
      window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      gtk_window_set_default_size(GTK_WINDOW(window_), 400, 80);
      entry_ = gtk_entry_new();
      if (changed) {
        g_signal_connect(entry_, "changed", G_CALLBACK(+[](GtkEditable* e, gpointer self) {
                           static_cast<GtkEntryWindow*>(self)->changed(gtk_entry_get_text(GTK_ENTRY(e)));
                         }),
                         this);
      }
      gtk_container_add(GTK_CONTAINER(window_), entry_);
      gtk_widget_show_all(window_);
      gtk_window_present(GTK_WINDOW(window_));
      gtk_widget_grab_focus(entry_);
      thread_id_ = std::this_thread::get_id();
      ready.set_value(true);
      g_main_loop_run(loop_);
      gtk_widget_destroy(window_);
      g_main_loop_unref(loop_);
    });
    if (!started.get()) {
      thread_.join();
      return false;
    }
    return true;
  }

  ~GtkEntryWindow() {
    if (!thread_.joinable()) return;
    if (loop_) call([this] { g_main_loop_quit(loop_); });
    thread_.join();
  }

  std::thread::id thread_id() const { return thread_id_; }

  // Runs `work` on the GTK thread and answers its result.
  template <class F>
  auto call(F work) -> decltype(work()) {
    using R = decltype(work());
    std::packaged_task<R()> task(std::move(work));
    auto result = task.get_future();
    auto* heap = new std::packaged_task<R()>(std::move(task));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::packaged_task<R()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::packaged_task<R()>*>(data); });
    return result.get();
  }

  // Gives the window the X input focus and waits until GTK reports it active.
  bool focus(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      bool active = call([this] {
        GdkWindow* w = gtk_widget_get_window(window_);
        if (!gtk_window_is_active(GTK_WINDOW(window_)) && w) gdk_window_focus(w, GDK_CURRENT_TIME);
        gtk_widget_grab_focus(entry_);
        return static_cast<bool>(gtk_window_is_active(GTK_WINDOW(window_)));
      });
      if (active) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::string text() {
    return call([this] { return std::string(gtk_entry_get_text(GTK_ENTRY(entry_))); });
  }
  void clear() {
    call([this] { gtk_entry_set_text(GTK_ENTRY(entry_), ""); });
  }
  // Puts `text` in the entry and selects the characters [start, end).
  void set_text_selecting(const std::string& text, int start, int end) {
    call([&] {
      gtk_entry_set_text(GTK_ENTRY(entry_), text.c_str());
      gtk_widget_grab_focus(entry_);
      gtk_editable_select_region(GTK_EDITABLE(entry_), start, end);
    });
  }
  // Waits until the entry holds `expected`; answers what it holds then.
  std::string wait_for_text(const std::string& expected, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::string now = text();
    while (now != expected && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      now = text();
    }
    return now;
  }

 private:
  std::thread thread_;
  std::thread::id thread_id_;
  GMainLoop* loop_ = nullptr;
  GtkWidget* window_ = nullptr;
  GtkWidget* entry_ = nullptr;
};

}  // namespace brindlow::testing
