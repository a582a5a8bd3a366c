// Process entry: the dictation signals held before any library starts a
// thread, the heap set for long texts, the crash record hook, the command
// line, then the library. Users start it through the launcher
// (app/program_launcher.h), which holds the signals even earlier.

#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/app_paths.h"
#include "process/heap.h"
#include "common/panic.h"
#include "app/cli.h"
#include "app/entry_points.h"
#include "app/launcher_path.h"
#include "app/program_launcher.h"
#include "app/run.h"
#include "app/signal_listener.h"
#include "app/startup_crash.h"
#include "shell/gtk/gtk_shell.h"

namespace {

// The web engine's allocator starts a thread from its library's initialiser,
// before `main`; a toggle that reached the process between then and a mask
// set in `main` found no handler and ended it. The pre-initialisers of the
// executable run before every library's, so from here on each thread starts
// with the dictation signals blocked.
void hold_signals_before_the_libraries(int, char**, char**) { brindlow::app::hold_dictation_signals(); }

[[gnu::section(".preinit_array"), gnu::used]] void (*const HOLD_SIGNALS)(int, char**, char**) =
    hold_signals_before_the_libraries;

}  // namespace

int main(int argc, char** argv) {
  // The launcher's name, not this file's: `pidof`, `ps` and `killall` find
  // the process by the name users know.
  ::prctl(PR_SET_NAME, brindlow::app::PROCESS_NAME, 0, 0, 0);
  brindlow::app::take_launcher_from_environment();
  brindlow::process::tune_heap();
  brindlow::app::prepare_process_signals();
  brindlow::shell::gtk::prepare_page_engine_environment();
  brindlow::app::install_startup_panic_hook();
  try {
    // No window state is saved between runs, so start-up restores none.
    std::vector<std::string> args(argv, argv + argc);
    brindlow::app::cli::CliParse parse = brindlow::app::cli::parse_cli_args(args);
    if (parse.help_requested) {
      std::fputs(brindlow::app::cli::help_text(args.empty() ? "brindlow" : args[0]).c_str(), stdout);
      return 0;
    }
    const int code = brindlow::app::run(parse.args, brindlow::app::default_entry_points(),
                                        brindlow::AppPaths::from_environment());
    // Detached workers (a sound, an overlay step, a late log line) may still
    // run: ending here skips the static destructors they would race with.
    // What must outlive the loop was done by its Exit event and flushed.
    std::fflush(nullptr);
    std::_Exit(code);
  } catch (...) {
    brindlow::report_panic(brindlow::describe_current_exception());
    return 101;
  }
}
