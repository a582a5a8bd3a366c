// bench-libs: brindlow_app brindlow_test_support
// A one-word dictation after the program has idled, as a person makes one
// now and then: the built program with the stand-in model, a field in a
// window of another program, SIGUSR2 to start, a 2 s clip (one word spoken
// over the pilot) played into the test environment's microphone, SIGUSR2
// to stop; then the wait until the program has given back what it frees
// between dictations (the voice detector's session, the free heap) before
// the next press. Goal: every dictation reaches the field ("pasted" equal
// to "dictations", "empty_results" 0), beside the same dictation made at
// once after the previous one ("back_to_back_*"), which finds the detector
// kept. Needs the display, sound server and keyring of scripts/test-env.
// BRINDLOW_BENCH_AFTER_IDLE_DICTATIONS=<n> sets the count (default 40);
// BRINDLOW_BENCH_AFTER_IDLE_PROGRAM=<launcher> measures another build of the
// program (a copy kept from before a change), and
// BRINDLOW_BENCH_AFTER_IDLE_LOG=<file> keeps the program's log of the run.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "common/app_paths.h"
#include "common/clock.h"
#include "os/secret_store.h"
#include "security/secret_store.h"
#include "support/build_paths.h"
#include "support/dictating_program.h"
#include "support/first_dictation_standin.h"
#include "support/scratch.h"
#include "support/subprocess.h"

namespace {

using namespace brindlow;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* TARGET_TITLE = "after-idle-bench-target";
constexpr const char* GIVE_BACK = "[memory] free heap given back";
constexpr const char* EMPTY = "Empty transcription result";
constexpr const char* PASTED = "detail=pasted";

int dictations() {
  const char* asked = std::getenv("BRINDLOW_BENCH_AFTER_IDLE_DICTATIONS");
  const int n = asked ? std::atoi(asked) : 40;
  return n > 0 ? n : 40;
}

struct Outcomes {
  int pasted = 0;
  int empty = 0;
  int other = 0;  // neither: failed, or no end within the limit
};

// One dictation of `speech`; how it ended is counted in `out`. False when it
// did not start.
bool dictate(pid_t program, bench::ProgramLog& log, const fs::path& speech, Outcomes& out) {
  const std::size_t started = bench::count_of(log.text(), "Recording started in");
  const std::size_t pasted = bench::count_of(log.text(), PASTED);
  const std::size_t empty = bench::count_of(log.text(), EMPTY);
  ::kill(program, SIGUSR2);
  if (!log.wait_for_count("Recording started in", started + 1, 20s)) return false;
  (void)brindlow::testing::run_process({"/usr/bin/paplay", "-d", "vsink", speech.string()});
  ::kill(program, SIGUSR2);
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    const std::string& text = log.text();
    if (bench::count_of(text, PASTED) > pasted) return ++out.pasted, true;
    if (bench::count_of(text, EMPTY) > empty) return ++out.empty, true;
    std::this_thread::sleep_for(20ms);
  }
  ++out.other;
  return true;
}

void BM_OneWordDictationAfterIdle(benchmark::State& state) {
  for (const char* variable : {"BRINDLOW_TEST_DISPLAY", "BRINDLOW_TEST_PULSE", "BRINDLOW_TEST_KEYRING"}) {
    if (!std::getenv(variable)) return state.SkipWithError("needs the display, sound server and keyring of scripts/test-env");
  }
  const fs::path dir = bench::make_scratch_dir("after-idle");
  const fs::path home = dir / "home";
  fs::create_directories(home);
  const std::map<std::string, std::optional<std::string>> env{
      {"HOME", home.string()}, {"XDG_DATA_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}};
  for (const auto& [key, value] : env) {
    if (value) setenv(key.c_str(), value->c_str(), 1);
    else unsetenv(key.c_str());
  }
  const AppPaths paths = AppPaths::from_environment();
  auto secure = std::make_shared<security::SecureStore>(os::make_system_secret_store(security::SECURE_STORE_SERVICE),
                                                        Clock::real());
  brindlow::testing::install_first_dictation_model(paths.data_dir / "models", "parakeet-tdt-0.6b-v3-int8");
  const auto word = bench::spoken_pilot(dir, "hello", 2.0);
  if (!word || !bench::save_local_model_settings(paths, *secure)) {
    fs::remove_all(dir);
    return state.SkipWithError("could not make the spoken word or save the settings");
  }
  std::string failure;
  Outcomes after_idle;
  Outcomes back_to_back;
  for (auto _ : state) {
    bench::Child target({"/usr/bin/python3", "-c", bench::TARGET_FIELD_SCRIPT, TARGET_TITLE}, {}, dir / "target.out");
    auto found = brindlow::testing::run_process({"/usr/bin/xdotool", "search", "--sync", "--name", TARGET_TITLE});
    const std::string window = found.out.substr(0, found.out.find('\n'));
    bench::ProgramLog log(paths.log_dir / "brindlow.log");
    const char* other_program = std::getenv("BRINDLOW_BENCH_AFTER_IDLE_PROGRAM");
    bench::Child program({other_program ? other_program : BRINDLOW_EXECUTABLE, "--start-hidden", "--debug"}, env,
                         dir / "program.out");
    if (found.exit_code != 0 || !log.wait_for_count("Signal handlers registered", 1, 60s)) {
      failure = "the program or the field did not start";
      break;
    }
    (void)brindlow::testing::run_process({"/usr/bin/xdotool", "windowfocus", "--sync", window});
    // The first dictation loads the model; it is not counted.
    Outcomes warm_up;
    if (!dictate(program.pid(), log, *word, warm_up)) {
      failure = "the warm-up dictation did not start";
      break;
    }
    for (int n = 0; n < dictations() && failure.empty(); ++n) {
      // The give-back runs 2 s after a dictation's last end.
      const std::size_t given_back = bench::count_of(log.text(), GIVE_BACK);
      if (!log.wait_for_count(GIVE_BACK, given_back + 1, 30s)) failure = "the program gave nothing back after a dictation";
      else if (!dictate(program.pid(), log, *word, after_idle)) failure = "a dictation after the idle did not start";
      // At once after that one: the detector it made is still there.
      else if (n % 4 == 0 && !dictate(program.pid(), log, *word, back_to_back)) failure = "a dictation did not start";
    }
    if (const char* kept = std::getenv("BRINDLOW_BENCH_AFTER_IDLE_LOG")) std::ofstream(kept) << log.text();
  }
  (void)secure->delete_secret_value(security::SETTINGS_INTEGRITY_ACCOUNT);
  (void)secure->delete_secret_value(security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT);
  if (!failure.empty()) {
    std::fprintf(stderr, "the program's output is kept in %s\n", (dir / "program.out").c_str());
    return state.SkipWithError(failure.c_str());
  }
  state.counters["dictations"] = after_idle.pasted + after_idle.empty + after_idle.other;
  state.counters["pasted"] = after_idle.pasted;
  state.counters["empty_results"] = after_idle.empty;
  state.counters["other_ends"] = after_idle.other;
  state.counters["back_to_back_dictations"] = back_to_back.pasted + back_to_back.empty + back_to_back.other;
  state.counters["back_to_back_pasted"] = back_to_back.pasted;
  state.counters["back_to_back_empty_results"] = back_to_back.empty;
  fs::remove_all(dir);
}
BENCHMARK(BM_OneWordDictationAfterIdle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
