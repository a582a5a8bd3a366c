#pragma once
// The reference the whole-program benchmarks stand beside: a plain GTK
// window with one WebKit view loading an empty page, run as a child of the
// benchmark (the benchmark's own program, started again with a variable
// set). It writes one byte on standard output once the page has loaded;
// then it ends, or stays in its loop until it is ended, as asked.
//
// Included by one benchmark source each; GTK and WebKit headers stay here.

#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace brindlow::bench {

enum class AfterLoad { End, Stay };

// How the view draws: the engine's default (GL compositing where it can),
// or on the processor, the way the program draws its pages.
enum class Drawing { EngineDefault, Processor };

// The value of the variable that starts this program as the window says
// how it draws: "processor" or anything else for the default.
[[noreturn]] inline void run_plain_window(AfterLoad after, const char* drawing) {
  if (!gtk_init_check(nullptr, nullptr)) std::_Exit(3);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 900, 640);
  WebKitSettings* settings = webkit_settings_new();
  if (drawing && std::string(drawing) == "processor") {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, nullptr));
  g_object_unref(settings);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer end) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     const char done = '\n';
                     (void)!write(STDOUT_FILENO, &done, 1);
                     if (end) std::_Exit(0);
                   }),
                   after == AfterLoad::End ? GINT_TO_POINTER(1) : nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body></body></html>", "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  std::_Exit(0);
}

// The window started as a child: this program again, with `variable` set to
// how it draws. The clock starts just before the fork; `loaded()` waits for
// its page (at most 60 s). Ended with SIGTERM when this goes.
class PlainWindow {
 public:
  PlainWindow(const char* variable, Drawing drawing) {
    int out[2];
    if (pipe(out) != 0) return;
    std::vector<std::string> env{std::string(variable) + "=" +
                                 (drawing == Drawing::Processor ? "processor" : "default")};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char name[] = "plain-window";
    char* argv[] = {name, nullptr};
    start_ = std::chrono::steady_clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      execve("/proc/self/exe", argv, envp.data());
      std::_Exit(127);
    }
    close(out[1]);
    if (pid_ < 0) {
      close(out[0]);
      return;
    }
    ready_ = out[0];
  }
  PlainWindow(const PlainWindow&) = delete;
  PlainWindow& operator=(const PlainWindow&) = delete;
  ~PlainWindow() {
    if (ready_ >= 0) close(ready_);
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

  // Seconds from the fork to the loaded page; negative when it did not load.
  double loaded() {
    if (ready_ < 0) return -1;
    pollfd ready{ready_, POLLIN, 0};
    char byte = 0;
    const bool loaded = poll(&ready, 1, 60000) == 1 && read(ready_, &byte, 1) == 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    close(ready_);
    ready_ = -1;
    return loaded ? seconds : -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int ready_ = -1;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace brindlow::bench
