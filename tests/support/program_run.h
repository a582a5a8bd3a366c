#pragma once
// The built program started as a user starts it, by a shell script, with a
// home of its own: HOME is the run's temporary folder and the XDG folders
// are unset, so everything the program reads or writes lies in that home.

#include <filesystem>
#include <string>

#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::testing {

// What every script starts with: the program's path and log, a bounded wait
// for a log line (up to 60 s, one look every 0.1 s; "missing: TEXT" and a
// failure when it never came) and a count of the lines holding a text.
inline constexpr const char* PROGRAM_SCRIPT_PRELUDE = R"SH(
exe="$0"; log="$1"
wait_line() {
  for _ in $(seq 1 600); do grep -qF -- "$1" "$log" 2>/dev/null && return 0; sleep 0.1; done
  echo "missing: $1"; return 1
}
count_lines() { grep -cF -- "$1" "$log" 2>/dev/null || true; }
)SH";

struct ProgramRun {
  TempDir home;
  std::filesystem::path log = home.path() / ".local/share/com.brindlow.desktop/logs/brindlow.log";

  // Runs `script` (after the prelude) with /bin/sh, $exe being the program.
  ProcessResult run(const std::string& script, int timeout_seconds) const {
    ProcessOptions options;
    options.env["HOME"] = home.path().string();
    options.env["XDG_DATA_HOME"] = std::nullopt;
    options.env["XDG_CONFIG_HOME"] = std::nullopt;
    options.timeout_seconds = timeout_seconds;
    return run_process({"/bin/sh", "-c", std::string(PROGRAM_SCRIPT_PRELUDE) + script, BRINDLOW_EXECUTABLE,
                        log.string()},
                       options);
  }
  // Both streams and the program's log, for a failure's message.
  std::string diagnostics(const ProcessResult& result) const {
    return result.out + result.err + "\n--- log ---\n" + read_file(log);
  }
};

}  // namespace brindlow::testing
