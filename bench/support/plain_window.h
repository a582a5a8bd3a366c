#pragma once
// The reference the whole-program benchmarks stand beside: a plain GTK
// window with one WebKit view loading an empty page, run as a child of the
// benchmark (the benchmark's own program, started again with a variable
// set). It writes one byte on standard output once the page has loaded;
// then it ends, or stays in its loop until it is ended, as asked.
//
// Included by one benchmark source each; GTK and WebKit headers stay here.

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>

namespace brindlow::bench {

enum class AfterLoad { End, Stay };

[[noreturn]] inline void run_plain_window(AfterLoad after) {
  if (!gtk_init_check(nullptr, nullptr)) std::_Exit(3);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 900, 640);
  GtkWidget* view = webkit_web_view_new();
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

}  // namespace brindlow::bench
