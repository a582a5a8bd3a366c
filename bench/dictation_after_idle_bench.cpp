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

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/dictating_program.h"

namespace {

using namespace brindlow;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* TARGET_TITLE = "after-idle-bench-target";
constexpr const char* GIVE_BACK = "[memory] free heap given back";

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
bool dictate(bench::DictatingProgram& program, const fs::path& speech, Outcomes& out) {
  switch (program.dictate(speech, 60s)) {
    case bench::DictationEnd::NotStarted: return false;
    case bench::DictationEnd::Pasted: ++out.pasted; break;
    case bench::DictationEnd::Empty: ++out.empty; break;
    case bench::DictationEnd::NoEnd: ++out.other; break;
  }
  return true;
}

void BM_OneWordDictationAfterIdle(benchmark::State& state) {
  bench::DictationHome home("after-idle");
  const auto word = home.why_not().empty() ? bench::spoken_pilot(home.dir(), "hello", 2.0) : std::nullopt;
  if (!home.why_not().empty()) return state.SkipWithError(home.why_not().c_str());
  if (!word) return state.SkipWithError("could not make the spoken word");
  std::string failure;
  Outcomes after_idle;
  Outcomes back_to_back;
  for (auto _ : state) {
    bench::DictatingProgram program(home, TARGET_TITLE, {"--start-hidden", "--debug"},
                                    "BRINDLOW_BENCH_AFTER_IDLE_PROGRAM", {"Signal handlers registered"});
    if (!program.why_not().empty()) {
      failure = program.why_not();
      break;
    }
    bench::ProgramLog& log = program.log();
    // The first dictation loads the model; it is not counted.
    Outcomes warm_up;
    if (!dictate(program, *word, warm_up)) {
      failure = "the warm-up dictation did not start";
      break;
    }
    for (int n = 0; n < dictations() && failure.empty(); ++n) {
      // The give-back runs 2 s after a dictation's last end.
      const std::size_t given_back = bench::count_of(log.text(), GIVE_BACK);
      if (!log.wait_for_count(GIVE_BACK, given_back + 1, 30s)) failure = "the program gave nothing back after a dictation";
      else if (!dictate(program, *word, after_idle)) failure = "a dictation after the idle did not start";
      // At once after that one: the detector it made is still there.
      else if (n % 4 == 0 && !dictate(program, *word, back_to_back)) failure = "a dictation did not start";
    }
    if (const char* kept = std::getenv("BRINDLOW_BENCH_AFTER_IDLE_LOG")) std::ofstream(kept) << log.text();
  }
  if (!failure.empty()) {
    home.keep_folder();
    std::fprintf(stderr, "the program's output is kept in %s\n", (home.dir() / "program.out").c_str());
    return state.SkipWithError(failure.c_str());
  }
  state.counters["dictations"] = after_idle.pasted + after_idle.empty + after_idle.other;
  state.counters["pasted"] = after_idle.pasted;
  state.counters["empty_results"] = after_idle.empty;
  state.counters["other_ends"] = after_idle.other;
  state.counters["back_to_back_dictations"] = back_to_back.pasted + back_to_back.empty + back_to_back.other;
  state.counters["back_to_back_pasted"] = back_to_back.pasted;
  state.counters["back_to_back_empty_results"] = back_to_back.empty;
}
BENCHMARK(BM_OneWordDictationAfterIdle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
