#pragma once
// The built program started as a user starts it, by a shell script, with a
// home of its own: HOME is the run's temporary folder and the XDG folders
// are unset, so everything the program reads or writes lies in that home.

#include <filesystem>
#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::testing {

// What every script starts with: the program's path and log, a bounded wait
// for a log line (up to 60 s, one look every 0.1 s; "missing: TEXT" and a
// failure when it never came; given a process id, the wait also ends when
// that process has) and a count of the lines holding a text.
inline constexpr const char* PROGRAM_SCRIPT_PRELUDE = R"SH(
exe="$0"; log="$1"
wait_line() {
  for _ in $(seq 1 600); do
    grep -qF -- "$1" "$log" 2>/dev/null && return 0
    if [ -n "$2" ] && ! kill -0 "$2" 2>/dev/null; then echo "missing: $1 (process $2 ended)"; return 1; fi
    sleep 0.1
  done
  echo "missing: $1"; return 1
}
count_lines() { grep -cF -- "$1" "$log" 2>/dev/null || true; }
)SH";

struct ProgramRun {
  TempDir home;
  std::filesystem::path log = home.path() / ".local/share/com.brindlow.desktop/logs/brindlow.log";

  // Runs `script` (after the prelude) with /bin/sh, $exe being the program;
  // `extra` follows as $2, $3 and on.
  ProcessResult run(const std::string& script, int timeout_seconds,
                    const std::vector<std::string>& extra = {}) const {
    ProcessOptions options;
    options.env["HOME"] = home.path().string();
    options.env["XDG_DATA_HOME"] = std::nullopt;
    options.env["XDG_CONFIG_HOME"] = std::nullopt;
    options.timeout_seconds = timeout_seconds;
    std::vector<std::string> command{"/bin/sh", "-c", std::string(PROGRAM_SCRIPT_PRELUDE) + script,
                                     BRINDLOW_EXECUTABLE, log.string()};
    command.insert(command.end(), extra.begin(), extra.end());
    return run_process(command, options);
  }
  // Both streams, the program's log and its crash record (the fault's
  // thread, address and frames), and what the program printed when the
  // script kept it, for a failure's message.
  std::string diagnostics(const ProcessResult& result) const {
    std::string text = result.out + result.err + "\n--- log ---\n" + read_file(log);
    const std::string crash = read_file(log.parent_path() / "startup-crash.log");
    if (!crash.empty()) text += "\n--- crash record ---\n" + crash;
    // A script that sends the program's own streams to $HOME/program.out.
    const std::string output = read_file(home.path() / "program.out");
    constexpr std::size_t KEPT = 20000;
    if (!output.empty()) {
      text += "\n--- program output ---\n" + output.substr(output.size() > KEPT ? output.size() - KEPT : 0);
    }
    return text;
  }
};

}  // namespace brindlow::testing
