// The executable users start: holds the dictation signals, then becomes the
// program beside it (app/program_launcher.h says why). Linked statically
// with the C library alone, so between exec and the first instruction
// there is no dynamic loader at work, and on x86-64 the signals are
// blocked by the first instructions the process runs.

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "app/program_launcher.h"

#if defined(__x86_64__) && defined(__linux__)
// The entry point (the link names it with -e): one rt_sigprocmask system
// call that adds SIGUSR1 (bit 9) and SIGUSR2 (bit 11) to the blocked set,
// then the C library's own entry with the registers and stack the kernel
// gave. The syscall clobbers only rax, rcx and r11, which _start does not
// read; rdx (the exit hook) is zero for a static program and set so again.
asm(R"(
  .text
  .globl brindlow_launcher_entry
  .type brindlow_launcher_entry, @function
brindlow_launcher_entry:
  mov $14, %eax
  xor %edi, %edi
  lea .Lbrindlow_held_signals(%rip), %rsi
  xor %edx, %edx
  mov $8, %r10d
  syscall
  xor %edx, %edx
  jmp _start
  .size brindlow_launcher_entry, .-brindlow_launcher_entry
  .section .rodata
  .balign 8
.Lbrindlow_held_signals:
  .quad 0xa00
  .text
)");
#endif

namespace {

void hold_dictation_signals() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGUSR1);
  sigaddset(&held, SIGUSR2);
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

// Elsewhere the earliest point is the executable's pre-initialisers, run
// before the C library's start-up calls anything of ours.
[[gnu::section(".preinit_array"), gnu::used]] void (*const HOLD_SIGNALS)(int, char**, char**) =
    [](int, char**, char**) { hold_dictation_signals(); };

}  // namespace

int main(int argc, char** argv) {
  hold_dictation_signals();
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    fprintf(stderr, "%s: cannot find its own executable: %s\n", brindlow::app::PROCESS_NAME, strerror(errno));
    return 127;
  }
  self[length] = '\0';
  char program[PATH_MAX];
  const char* slash = strrchr(self, '/');
  const int folder = slash ? static_cast<int>(slash - self) : 0;
  if (snprintf(program, sizeof program, "%.*s/%s", folder, self, brindlow::app::PROGRAM_FILE_NAME) >=
      static_cast<int>(sizeof program)) {
    fprintf(stderr, "%s: the program's path is too long\n", brindlow::app::PROCESS_NAME);
    return 127;
  }
  setenv(brindlow::app::LAUNCHER_ENV, self, 1);
  // The argument list goes on as given, argv[0] included: help texts and
  // process listings show what the user typed.
  char fallback_name[] = "brindlow";
  char* fallback[] = {fallback_name, nullptr};
  execv(program, argc > 0 ? argv : fallback);
  fprintf(stderr, "%s: cannot start %s: %s\n", brindlow::app::PROCESS_NAME, program, strerror(errno));
  return 127;
}
