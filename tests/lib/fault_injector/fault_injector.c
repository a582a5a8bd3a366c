/* Preloaded into the program under test: after BRINDLOW_FAULT_AFTER_MS
 * milliseconds a thread of its own writes through a null pointer, the way a
 * real fault anywhere in the process would; with BRINDLOW_SIGNAL_AT_LOAD the
 * process sends itself that signal while its libraries load, before `main`.
 * Without the variables it does nothing. */
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static void* fault_later(void* arg) {
  long ms = (long)arg;
  struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0) {
  }
  volatile int* volatile nowhere = NULL;
  *nowhere = 1;
  return NULL;
}

__attribute__((constructor)) static void start_fault_timer(void) {
  const char* signal_number = getenv("BRINDLOW_SIGNAL_AT_LOAD");
  if (signal_number && *signal_number) kill(getpid(), (int)strtol(signal_number, NULL, 10));
  const char* after = getenv("BRINDLOW_FAULT_AFTER_MS");
  if (!after || !*after) return;
  long ms = strtol(after, NULL, 10);
  pthread_t thread;
  if (pthread_create(&thread, NULL, fault_later, (void*)ms) == 0) pthread_detach(thread);
}
