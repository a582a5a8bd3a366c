/* Preloaded into the program by the page tests, never shipped: it keeps
 * every web view the program loads a page into and runs in them the
 * scripts a test sends over the Unix socket named by
 * BRINDLOW_TEST_PAGE_SOCKET. Without the variable it does nothing.
 *
 * A request is the page's address (or a part of it) on one line, then the
 * body of an async function, ended by a NUL byte. The answer is "ok\n" and
 * the function's result as a string, or "error\n" and why, ended by a NUL.
 * The script runs on the main loop, as the page's own code does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

typedef struct {
  WebKitWebView* view; /* cleared by GObject when the view ends */
  char* uri;
} KeptView;

/* Touched on the main thread only: the views are made there, and each
 * request is handed there before it looks. */
static GPtrArray* kept_views;

typedef struct {
  int fd;
  char* page;
  char* body;
} Request;

static void write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= (size_t)n;
  }
}

static void answer(int fd, const char* kind, const char* text) {
  write_all(fd, kind, strlen(kind));
  write_all(fd, "\n", 1);
  write_all(fd, text, strlen(text));
  write_all(fd, "", 1);
}

static void request_free(Request* request) {
  g_free(request->page);
  g_free(request->body);
  g_free(request);
}

static void script_done(GObject* source, GAsyncResult* result, gpointer data) {
  Request* request = data;
  GError* error = NULL;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    answer(request->fd, "error", error ? error->message : "the script failed");
    if (error) g_error_free(error);
  } else {
    char* text = jsc_value_is_undefined(value) || jsc_value_is_null(value) ? g_strdup("") : jsc_value_to_string(value);
    answer(request->fd, "ok", text ? text : "");
    g_free(text);
    g_object_unref(value);
  }
  request_free(request);
}

static gboolean run_request(gpointer data) {
  Request* request = data;
  WebKitWebView* view = NULL;
  /* The newest view of that page: a window made again replaces the old. */
  for (guint i = kept_views ? kept_views->len : 0; i > 0 && !view; --i) {
    KeptView* kept = g_ptr_array_index(kept_views, i - 1);
    if (kept->view && strstr(kept->uri, request->page)) view = kept->view;
  }
  if (!view) {
    answer(request->fd, "error", "no page of that address is open");
    request_free(request);
    return G_SOURCE_REMOVE;
  }
  webkit_web_view_call_async_javascript_function(view, request->body, -1, NULL, NULL, NULL, NULL, script_done,
                                                 request);
  return G_SOURCE_REMOVE;
}

/* Reads up to the NUL; false at the end of the stream. */
static gboolean read_request(int fd, GString* into) {
  g_string_truncate(into, 0);
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fprintf(stderr, "page driver: the connection failed: %s\n", strerror(errno));
    if (n == 0) fprintf(stderr, "page driver: the test ended its connection (pid %d)\n", (int)getpid());
    if (n <= 0) return FALSE;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\0') {
        /* The client waits for each answer before it asks again, so
         * nothing follows the NUL. */
        return TRUE;
      }
      g_string_append_c(into, buffer[i]);
    }
  }
}

/* Moves `fd` far above the numbers the program itself uses: a number the
 * program closed twice (its own second close hitting a reused number)
 * would otherwise end the test's connection instead of failing quietly. */
static int out_of_the_way(int fd) {
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 900);
  if (high < 0) return fd;
  close(fd);
  return high;
}

static void* serve(void* arg) {
  int listener = (int)(long)arg;
  GString* text = g_string_new(NULL);
  for (;;) {
    int fd = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      fprintf(stderr, "page driver: no more connections: %s\n", strerror(errno));
      break;
    }
    fd = out_of_the_way(fd);
    while (read_request(fd, text)) {
      const char* newline = strchr(text->str, '\n');
      if (!newline) {
        answer(fd, "error", "a request is the page's address, a new line and the script");
        continue;
      }
      Request* request = g_new0(Request, 1);
      request->fd = fd;
      request->page = g_strndup(text->str, (gsize)(newline - text->str));
      request->body = g_strdup(newline + 1);
      /* Always queued: g_main_context_invoke would run it here, on this
       * thread, whenever the main thread does not hold the loop. */
      g_idle_add(run_request, request);
    }
    close(fd);
  }
  g_string_free(text, TRUE);
  return NULL;
}

void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  static void (*real)(WebKitWebView*, const gchar*);
  if (!real) real = (void (*)(WebKitWebView*, const gchar*))dlsym(RTLD_NEXT, "webkit_web_view_load_uri");
  if (kept_views) {
    KeptView* kept = g_new0(KeptView, 1);
    kept->view = view;
    kept->uri = g_strdup(uri ? uri : "");
    g_object_add_weak_pointer(G_OBJECT(view), (gpointer*)&kept->view);
    g_ptr_array_add(kept_views, kept);
  }
  real(view, uri);
}

__attribute__((constructor)) static void start_page_driver(void) {
  const char* path = getenv("BRINDLOW_TEST_PAGE_SOCKET");
  if (!path || !*path) return;
  struct sockaddr_un address;
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (strlen(path) >= sizeof address.sun_path) return;
  strcpy(address.sun_path, path);
  /* The driver is this process's alone: its web processes and the
   * programs it starts run without it. */
  unsetenv("BRINDLOW_TEST_PAGE_SOCKET");
  unsetenv("LD_PRELOAD");
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return;
  /* No unlink first: the first process to bind serves. Its children that
   * copy the environment it started with (not the one it has now) would
   * otherwise take the name over and, when they end, leave the test
   * talking to nobody. */
  if (bind(listener, (struct sockaddr*)&address, sizeof address) != 0 || listen(listener, 1) != 0) {
    close(listener);
    return;
  }
  listener = out_of_the_way(listener);
  kept_views = g_ptr_array_new();
  fprintf(stderr, "page driver: serving in pid %d\n", (int)getpid());
  pthread_t thread;
  if (pthread_create(&thread, NULL, serve, (void*)(long)listener) == 0) pthread_detach(thread);
}
