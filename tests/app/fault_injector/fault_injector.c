/* Preloaded into the program under test: after BRINDLOW_FAULT_AFTER_MS
 * milliseconds, or once the file BRINDLOW_FAULT_WHEN_FILE exists (the test
 * creates it when the program is where it wants the fault), a thread of its
 * own writes through a null pointer, the way a real fault anywhere in the
 * process would; with BRINDLOW_SIGNAL_AT_LOAD the process sends itself that
 * signal while its libraries load, before `main`. With BRINDLOW_FAULT_KIND
 * "overflow" the fault is instead a stack overflow on the main thread (a
 * signal from the watcher runs a handler there that recurses without end);
 * "abort" and "trap" end the watcher thread by abort() and by a breakpoint
 * instruction (SIGABRT and SIGTRAP) instead of the null write.
 * Without the variables it does nothing. */
#define _GNU_SOURCE
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void fault_now(void) {
  volatile int* volatile nowhere = NULL;
  *nowhere = 1;
}

static void* fault_later(void* arg) {
  long ms = (long)arg;
  /* The name the crash record must give. */
  pthread_setname_np(pthread_self(), "fault-injector");
  struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0) {
  }
  fault_now();
  return NULL;
}

static pthread_t main_thread;
static int overflow_on_main = 0;
static char fault_kind[16];

/* Each frame holds a page the next call reads, so no call can be folded
 * into a loop. */
static int recurse(int depth) {
  volatile char frame[4096];
  frame[depth % sizeof frame] = (char)depth;
  return recurse(depth + 1) + frame[(depth * 7) % sizeof frame];
}

static void overflow_handler(int signo) {
  (void)signo;
  (void)recurse(0);
}

static void* fault_when_file(void* arg) {
  const char* path = (const char*)arg;
  struct timespec step = {0, 20000000L};
  while (access(path, F_OK) != 0) nanosleep(&step, NULL);
  if (overflow_on_main) {
    pthread_kill(main_thread, SIGPWR);
    return NULL;
  }
  if (strcmp(fault_kind, "abort") == 0) abort();
  if (strcmp(fault_kind, "trap") == 0) {
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("int3");
#else
    raise(SIGTRAP);
#endif
  }
  fault_now();
  return NULL;
}

__attribute__((constructor)) static void start_fault_timer(void) {
  const char* signal_number = getenv("BRINDLOW_SIGNAL_AT_LOAD");
  if (signal_number && *signal_number) kill(getpid(), (int)strtol(signal_number, NULL, 10));
  const char* when = getenv("BRINDLOW_FAULT_WHEN_FILE");
  if (when && *when) {
    /* The fault is this process's alone: the programs it starts (the
     * crash's own clean-up among them) run without the injector. */
    static char path[4096];
    size_t length = strlen(when);
    if (length >= sizeof path) return;
    memcpy(path, when, length + 1);
    when = path;
    unsetenv("BRINDLOW_FAULT_WHEN_FILE");
    unsetenv("LD_PRELOAD");
    const char* kind = getenv("BRINDLOW_FAULT_KIND");
    if (kind && strlen(kind) < sizeof fault_kind) strcpy(fault_kind, kind);
    if (kind && strcmp(kind, "overflow") == 0) {
      main_thread = pthread_self();
      overflow_on_main = 1;
      struct sigaction action;
      memset(&action, 0, sizeof action);
      action.sa_handler = overflow_handler;
      sigemptyset(&action.sa_mask);
      sigaction(SIGPWR, &action, NULL);
    }
    pthread_t watcher;
    if (pthread_create(&watcher, NULL, fault_when_file, (void*)when) == 0) pthread_detach(watcher);
    return;
  }
  const char* after = getenv("BRINDLOW_FAULT_AFTER_MS");
  if (!after || !*after) return;
  long ms = strtol(after, NULL, 10);
  pthread_t thread;
  if (pthread_create(&thread, NULL, fault_later, (void*)ms) == 0) pthread_detach(thread);
}
