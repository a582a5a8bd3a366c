// bench-libs: brindlow_app brindlow_test_support brindlow::gtk3 brindlow::webkit2gtk
// What the running application holds in memory, the way a user runs it:
// the whole process tree (the program and every web process it started),
// with its real settings store and history in a home of its own. Read at
// rest (its main window shown, the recording overlay made, the start-up
// settled) and after each of 40 dictations with the stand-in model through
// the test environment's microphone, the text typed into a field of
// another window.
// Beside it in the same run, the floor: a plain GTK window with a WebKit
// view showing an empty page, drawn on the processor as the program's
// pages are (this program itself, started again as that window), read
// after the same settle, before and after the program. Three measures of
// each tree: its private dirty pages ("*_anon_mib", "ratio_anon_*"), what
// the system pays for it, since the clean file pages it maps stay in the
// page cache whoever maps them and are reclaimed by the kernel under
// pressure; PSS summed from /proc/<pid>/smaps_rollup ("*_pss_mib",
// "ratio_pss_*"), and each physical page the tree maps counted once
// ("*_distinct_mib", "ratio_distinct_*", needs the page frames, so root),
// which other programs that map the same libraries cannot move. Goals:
// anonymous memory after 20 dictations and after the longest series
// ("after_last_*", see BRINDLOW_BENCH_MEMORY_DICTATIONS) within 1.25x of the
// plain window, and flat from the tenth dictation on: the readings after
// the 10th, 20th and 40th ("after_10_*", "after_20_*", "after_40_*"), the
// growth between two of them ("growth_10_to_20_*", "growth_20_to_40_*",
// "growth_10_to_40_*") and along the line fitted to every reading of the
// span ("fitted_growth_10_to_20_*", "fitted_growth_10_to_40_*", ...), which
// a single reading's swing moves far less; each reading after a dictation
// waits out the web engine's timed
// hand-back of the main window's backing store (see AFTER_DICTATION_START),
// which otherwise swings the program by 3.8 MiB from one reading to the
// next. Needs the display, sound server, bus and keyring of scripts/test-env.
//
// BRINDLOW_BENCH_MEMORY_IDLE set: read once more when it sits idle after
// the 20th, its speech model unloaded after the person's unload time
// ("idle_after_20_*", some 5 minutes more).
// BRINDLOW_BENCH_MEMORY_DICTATIONS=<n> (20 or more, 40 by default) makes
// the series that long; below 40 the readings past the 20th are not
// reported.
// BRINDLOW_BENCH_MEMORY_PROGRAM=<launcher> measures another build of the
// program (a copy kept from before a change, its program, runtime library
// and resources beside it) against the same plain window, so a before and
// an after can be run turn about in one session.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "common/app_paths.h"
#include "common/clock.h"
#include "common/json/codec.h"
#include "common/json/writer.h"
#include "os/secret_store.h"
#include "security/secret_store.h"
#include "security/settings_digest.h"
#include "settings/app_settings.h"
#include "settings/defaults.h"
#include "settings/persistence.h"
#include "support/background_program.h"
#include "support/build_paths.h"
#include "support/first_dictation_standin.h"
#include "support/dictating_program.h"
#include "support/launched_program.h"
#include "support/plain_window.h"
#include "support/scratch.h"
#include "support/subprocess.h"

namespace {

using namespace brindlow;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* TARGET_TITLE = "memory-bench-target";
constexpr const char* PLAIN_WINDOW_VARIABLE = "BRINDLOW_BENCH_PLAIN_MEMORY_WINDOW";
// The goal's reading; the series goes on to SERIES by default, so that a
// plateau from the tenth on can be told from a slow leak.
constexpr int DICTATIONS = 20;
constexpr int SERIES = 40;

int dictations() {
  const char* asked = std::getenv("BRINDLOW_BENCH_MEMORY_DICTATIONS");
  const int n = asked ? std::atoi(asked) : SERIES;
  return n < DICTATIONS ? DICTATIONS : n;
}
// After the windows are up, what the start-up still does (the overlay's
// page, the microphone standby, the shortcut start-up) has ended by then;
// both trees are read after the same wait.
constexpr auto SETTLE = 6s;
// After a dictation's text went in: its history save, and the program's
// give-back of the freed heap 2 s after the dictation's last end.
constexpr auto AFTER_DICTATION = 3500ms;
// And after the dictation's start, when the overlay came up over the main
// window: without a compositor that cover makes the main window's view
// paint again, and the web engine makes its view-sized backing store anew
// (3.8 MiB at the test display's size, of its own allocator) whenever it
// had dropped it. It drops the store of a window that is not the active one
// by a timer of its own, and its allocator hands the pages back 10.4 s after
// that paint (10.39-10.42 s in a traced run). A dictation with its wait
// above takes some 10 s, so a reading made then found the store kept or
// handed back by a few tenths of a second either way, and the program's
// resident size swung by its whole size from one reading to the next.
// Read once the engine has handed it back, as it is between uses.
constexpr auto AFTER_DICTATION_START = 12s;
// The overlay going away at the end uncovers the view and paints it again
// as well: on a loaded machine the dictation's end came late enough that
// every reading of a run fell before that store's hand-back (3.8 MiB more at
// each of them in one run, in none of the next). So the reading waits as
// long after the text as after the start.
constexpr auto AFTER_DICTATION_END = 11s;

const bool PLAIN_WINDOW_STARTED = [] {
  if (const char* drawing = std::getenv(PLAIN_WINDOW_VARIABLE)) {
    bench::run_plain_window(bench::AfterLoad::Stay, drawing);
  }
  return false;
}();

struct TreeMemory {
  double rss_mib = 0;
  double pss_mib = 0;
  // Private dirty pages: what the tree has written and nothing else holds,
  // the memory the system pays for it (clean file pages, the libraries'
  // code among them, stay in the page cache and are taken back under
  // pressure by the kernel itself).
  double anon_mib = 0;
  double app_pss_mib = 0;  // the root process alone
  double app_rss_mib = 0;
  double app_anon_mib = 0;
  // Each physical page the tree maps counted once, wherever else it is
  // mapped: what the tree holds, whatever other programs on the machine
  // happen to share its libraries at that moment (which moves PSS by tens
  // of MiB on a busy machine). Negative when the page frames cannot be read.
  double distinct_mib = -1;
  double app_distinct_mib = -1;
  int processes = 0;
};

// kB fields of one process's smaps_rollup; false when it is gone.
bool read_rollup(pid_t pid, double& rss_kib, double& pss_kib, double& private_dirty_kib) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  if (!in) return false;
  std::string line;
  bool any = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    double value = 0;
    if (!(fields >> name >> value)) continue;
    if (name == "Rss:") rss_kib = value, any = true;
    if (name == "Pss:") pss_kib = value;
    if (name == "Private_Dirty:") private_dirty_kib = value;
  }
  return any;
}

// Adds the page frames of every resident page of `pid` to `frames` (a
// swapped page by its swap entry, marked apart); false when the frames are
// hidden (reading them needs CAP_SYS_ADMIN) or the process is gone.
bool add_page_frames(pid_t pid, std::unordered_set<std::uint64_t>& frames) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream maps(proc + "/smaps");
  const int pagemap = ::open((proc + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
  if (!maps || pagemap < 0) {
    if (pagemap >= 0) ::close(pagemap);
    return false;
  }
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  constexpr std::uint64_t PRESENT = 1ULL << 63;
  constexpr std::uint64_t SWAPPED = 1ULL << 62;
  constexpr std::uint64_t FRAME = (1ULL << 55) - 1;
  bool frames_shown = true;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::vector<std::uint64_t> entries;
  for (std::string line; std::getline(maps, line);) {
    unsigned long long from = 0;
    unsigned long long to = 0;
    // A mapping's line begins with its range in lower-case hex; its fields'
    // names with a capital.
    const bool range_line = !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) ||
                                              (line[0] >= 'a' && line[0] <= 'f'));
    if (range_line && std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2) {
      start = from;
      end = to;
      continue;
    }
    unsigned long long rss = 0;
    if (std::sscanf(line.c_str(), "Rss: %llu kB", &rss) != 1 || rss == 0 || end <= start) continue;
    entries.resize((end - start) / page);
    const ssize_t got = ::pread(pagemap, entries.data(), entries.size() * sizeof(std::uint64_t),
                                static_cast<off_t>(start / page * sizeof(std::uint64_t)));
    for (ssize_t i = 0; i < got / static_cast<ssize_t>(sizeof(std::uint64_t)); ++i) {
      const std::uint64_t e = entries[static_cast<std::size_t>(i)];
      if (e & PRESENT) {
        if ((e & FRAME) == 0) frames_shown = false;
        frames.insert(e & FRAME);
      } else if (e & SWAPPED) {
        frames.insert((e & FRAME) | (1ULL << 60));
      }
    }
  }
  ::close(pagemap);
  return frames_shown;
}

TreeMemory tree_memory(pid_t root) {
  TreeMemory total;
  std::unordered_set<std::uint64_t> frames;
  std::unordered_set<std::uint64_t> app_frames;
  bool frames_shown = true;
  const double page_mib = static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
  for (pid_t pid : bench::process_tree(root)) {
    double rss = 0;
    double pss = 0;
    double anon = 0;
    if (!read_rollup(pid, rss, pss, anon)) continue;
    total.rss_mib += rss / 1024.0;
    total.pss_mib += pss / 1024.0;
    total.anon_mib += anon / 1024.0;
    if (pid == root) {
      total.app_pss_mib = pss / 1024.0, total.app_rss_mib = rss / 1024.0, total.app_anon_mib = anon / 1024.0;
      frames_shown = add_page_frames(pid, app_frames) && frames_shown;
    }
    frames_shown = add_page_frames(pid, frames) && frames_shown;
    ++total.processes;
  }
  if (frames_shown) {
    total.distinct_mib = static_cast<double>(frames.size()) * page_mib;
    total.app_distinct_mib = static_cast<double>(app_frames.size()) * page_mib;
  }
  return total;
}

void keep_smaps(pid_t root, const std::string& name);

// The plain window's tree after the settle; nullopt when it did not load.
std::optional<TreeMemory> plain_window_memory(bench::Drawing drawing) {
  bench::PlainWindow window(PLAIN_WINDOW_VARIABLE, drawing);
  if (window.loaded() < 0) return std::nullopt;
  std::this_thread::sleep_for(SETTLE);
  const TreeMemory memory = tree_memory(window.pid());
  keep_smaps(window.pid(), "plain_window");
  return memory;
}

// With BRINDLOW_BENCH_MEMORY_SCREENSHOTS set to a folder: the whole
// display as a person would see it, as <folder>/<name>.png, for looking at
// the windows the measured run drew.
void screenshot(const std::string& name) {
  const char* folder = std::getenv("BRINDLOW_BENCH_MEMORY_SCREENSHOTS");
  if (!folder || !fs::exists("/usr/bin/import")) return;
  (void)brindlow::testing::run_process(
      {"/usr/bin/import", "-window", "root", (fs::path(folder) / (name + ".png")).string()});
}

// With BRINDLOW_BENCH_MEMORY_SMAPS set to a folder: every process's
// /proc/<pid>/smaps and status at every reading, the plain window's too
// ("plain_window-<pid>"), as <folder>/<name>-<pid>.{smaps,status}, for
// telling which mappings of which process grew (or came and went) between
// two readings or stand beyond the plain window's; and the program's log of
// the run as <folder>/program.log.
void keep_smaps(pid_t root, const std::string& name) {
  const char* folder = std::getenv("BRINDLOW_BENCH_MEMORY_SMAPS");
  if (!folder) return;
  fs::create_directories(folder);
  for (pid_t pid : bench::process_tree(root)) {
    for (const char* part : {"smaps", "status"}) {
      std::ifstream in("/proc/" + std::to_string(pid) + "/" + part);
      std::ofstream(fs::path(folder) / (name + "-" + std::to_string(pid) + "." + part)) << in.rdbuf();
    }
  }
}

// The growth over readings `first` to `last` (1-based) of the straight
// line fitted to them by least squares. One reading swings by a mebibyte
// either way (a web process's thread arena trimmed or not at that moment,
// a stack touched), so the difference of two single readings mostly tells
// which way two swings fell; a leak of any size a person would notice
// raises the line.
double fitted_growth(const std::vector<TreeMemory>& after, std::size_t first, std::size_t last,
                     double (*part)(const TreeMemory&)) {
  const double n = static_cast<double>(last - first + 1);
  double mean_x = 0;
  double mean_y = 0;
  for (std::size_t x = first; x <= last; ++x) {
    mean_x += static_cast<double>(x) / n;
    mean_y += part(after[x - 1]) / n;
  }
  double covariance = 0;
  double variance = 0;
  for (std::size_t x = first; x <= last; ++x) {
    const double dx = static_cast<double>(x) - mean_x;
    covariance += dx * (part(after[x - 1]) - mean_y);
    variance += dx * dx;
  }
  return covariance / variance * static_cast<double>(last - first);
}

double tree_anon(const TreeMemory& m) { return m.anon_mib; }
double program_anon(const TreeMemory& m) { return m.app_anon_mib; }
double web_anon(const TreeMemory& m) { return m.anon_mib - m.app_anon_mib; }
double tree_pss(const TreeMemory& m) { return m.pss_mib; }
double tree_rss(const TreeMemory& m) { return m.rss_mib; }
double program_rss(const TreeMemory& m) { return m.app_rss_mib; }
double web_rss(const TreeMemory& m) { return m.rss_mib - m.app_rss_mib; }

void set_fitted_growth(benchmark::State& state, const std::vector<TreeMemory>& after, std::size_t first,
                       std::size_t last) {
  const std::string span = "fitted_growth_" + std::to_string(first) + "_to_" + std::to_string(last);
  state.counters[span + "_anon_mib"] = fitted_growth(after, first, last, tree_anon);
  state.counters[span + "_app_anon_mib"] = fitted_growth(after, first, last, program_anon);
  state.counters[span + "_web_anon_mib"] = fitted_growth(after, first, last, web_anon);
  state.counters[span + "_pss_mib"] = fitted_growth(after, first, last, tree_pss);
  state.counters[span + "_rss_mib"] = fitted_growth(after, first, last, tree_rss);
  state.counters[span + "_app_rss_mib"] = fitted_growth(after, first, last, program_rss);
  state.counters[span + "_web_rss_mib"] = fitted_growth(after, first, last, web_rss);
}

void set_tree_counters(benchmark::State& state, const std::string& name, const TreeMemory& tree) {
  state.counters[name + "_anon_mib"] = tree.anon_mib;
  state.counters[name + "_app_anon_mib"] = tree.app_anon_mib;
  state.counters[name + "_rss_mib"] = tree.rss_mib;
  state.counters[name + "_pss_mib"] = tree.pss_mib;
  state.counters[name + "_app_pss_mib"] = tree.app_pss_mib;
  if (tree.distinct_mib >= 0) {
    state.counters[name + "_distinct_mib"] = tree.distinct_mib;
    state.counters[name + "_app_distinct_mib"] = tree.app_distinct_mib;
  }
}

// The program's reading beside the plain window's: "ratio_pss_<name>",
// and "ratio_distinct_<name>" where the page frames could be read.
void set_ratios(benchmark::State& state, const std::string& name, const TreeMemory& program,
                const TreeMemory& plain) {
  state.counters["ratio_anon_" + name] = program.anon_mib / plain.anon_mib;
  state.counters["ratio_pss_" + name] = program.pss_mib / plain.pss_mib;
  state.counters["ratio_rss_" + name] = program.rss_mib / plain.rss_mib;
  if (program.distinct_mib >= 0 && plain.distinct_mib > 0) {
    state.counters["ratio_distinct_" + name] = program.distinct_mib / plain.distinct_mib;
  }
}

// The mean of the plain window's readings before and after the program's.
TreeMemory mean_of(const TreeMemory& a, const TreeMemory& b) {
  TreeMemory m;
  m.rss_mib = (a.rss_mib + b.rss_mib) / 2;
  m.pss_mib = (a.pss_mib + b.pss_mib) / 2;
  m.anon_mib = (a.anon_mib + b.anon_mib) / 2;
  m.app_anon_mib = (a.app_anon_mib + b.app_anon_mib) / 2;
  m.app_rss_mib = (a.app_rss_mib + b.app_rss_mib) / 2;
  m.app_pss_mib = (a.app_pss_mib + b.app_pss_mib) / 2;
  if (a.distinct_mib >= 0 && b.distinct_mib >= 0) {
    m.distinct_mib = (a.distinct_mib + b.distinct_mib) / 2;
    m.app_distinct_mib = (a.app_distinct_mib + b.app_distinct_mib) / 2;
  }
  m.processes = a.processes;
  return m;
}

struct ProgramReadings {
  TreeMemory rest;
  std::vector<TreeMemory> after;  // after each dictation
  std::optional<TreeMemory> idle;
};

// Starts the program, reads it at rest, dictates `series` times and reads
// it after each, then once its model has gone; the failure's text when a
// step did not happen.
std::string run_program(const bench::DictationHome& home, const fs::path& speech, int series, ProgramReadings& out) {
  // The debug lines (a recording's start) go to the log file only.
  bench::DictatingProgram program(home, TARGET_TITLE, {"--debug"}, "BRINDLOW_BENCH_MEMORY_PROGRAM",
                                  {"Frontend reported ready", "recording overlay panel created hidden"});
  if (!program.why_not().empty()) return program.why_not();
  bench::ProgramLog& log = program.log();
  std::this_thread::sleep_for(SETTLE);
  out.rest = tree_memory(program.pid());
  keep_smaps(program.pid(), "rest");
  screenshot("rest");
  for (int n = 1; n <= series; ++n) {
    program.focus_target();
    const auto started = std::chrono::steady_clock::now();
    const auto end = program.dictate(speech, 90s, [&] {
      if (n == 1 || n == series) screenshot("recording_" + std::to_string(n));
    });
    if (end == bench::DictationEnd::NotStarted) return "dictation " + std::to_string(n) + " did not start";
    if (end != bench::DictationEnd::Pasted) return "dictation " + std::to_string(n) + " did not reach its paste";
    std::this_thread::sleep_for(AFTER_DICTATION_END);
    std::this_thread::sleep_until(started + AFTER_DICTATION_START);
    out.after.push_back(tree_memory(program.pid()));
    keep_smaps(program.pid(), "after_" + std::to_string(n));
    if (n == 1 || n == series) screenshot("after_" + std::to_string(n));
  }
  // Then, with BRINDLOW_BENCH_MEMORY_IDLE set, as it sits between uses:
  // the speech model (and the voice detector with it) goes once the
  // person's unload time after the last dictation has passed (5 minutes by
  // default, and the idle watcher looks every 10 s), and the heap it freed
  // is given back 2 s later.
  const std::string unloaded = "[model-unload] unload_model complete";
  const std::size_t unloads_before = bench::count_of(log.text(), unloaded);
  if (std::getenv("BRINDLOW_BENCH_MEMORY_IDLE") && log.wait_for_count(unloaded, unloads_before + 1, 330s)) {
    std::this_thread::sleep_for(AFTER_DICTATION);
    out.idle = tree_memory(program.pid());
    keep_smaps(program.pid(), "idle");
  }
  if (std::getenv("BRINDLOW_BENCH_MEMORY_TRIM_CHECK")) {
    const std::string pid = std::to_string(program.pid());
    (void)brindlow::testing::run_process({"/usr/bin/gdb", "-p", pid, "-batch", "-ex", "call (int)malloc_trim(0)"});
    const TreeMemory trimmed = tree_memory(program.pid());
    std::fprintf(stderr, "after malloc_trim pss %.1f rss %.1f app %.1f\n", trimmed.pss_mib, trimmed.rss_mib,
                 trimmed.app_pss_mib);
  }
  if (std::getenv("BRINDLOW_BENCH_MEMORY_SERIES")) {
    // The program's RSS apart from its web processes' ("web"): PSS moves
    // with whatever else on the machine maps the same libraries.
    const auto line = [](const std::string& name, const TreeMemory& m) {
      std::fprintf(stderr,
                   "%s anon %.1f app_anon %.1f pss %.1f rss %.1f distinct %.1f app %.1f app_rss %.1f app_distinct %.1f "
                   "web_rss %.1f\n",
                   name.c_str(), m.anon_mib, m.app_anon_mib, m.pss_mib, m.rss_mib, m.distinct_mib, m.app_pss_mib,
                   m.app_rss_mib, m.app_distinct_mib, m.rss_mib - m.app_rss_mib);
    };
    line("rest", out.rest);
    for (std::size_t i = 0; i < out.after.size(); ++i) line("after " + std::to_string(i + 1), out.after[i]);
    if (out.idle) line("idle", *out.idle);
    // The program's own give-backs, with what each handed back.
    std::istringstream lines(log.text());
    for (std::string text; std::getline(lines, text);) {
      if (text.find("[memory]") != std::string::npos) std::fprintf(stderr, "%s\n", text.c_str());
    }
  }
  // The program's own account of the run (its loads, unloads and
  // give-backs, timed) beside the readings, whose files carry their times.
  if (const char* folder = std::getenv("BRINDLOW_BENCH_MEMORY_SMAPS")) {
    std::ofstream(fs::path(folder) / "program.log") << log.text();
  }
  return "";
}

void BM_process_tree_memory_beside_plain_window(benchmark::State& state) {
  bench::DictationHome home("memory");
  if (!home.why_not().empty()) return state.SkipWithError(home.why_not().c_str());
  const auto speech = bench::spoken_pilot(
      home.dir(),
      "this is a short test of the dictation, spoken over the pilot tone so that the voice detector keeps every "
      "frame of it until the end");
  if (!speech) return state.SkipWithError("could not make the spoken pilot");
  std::string failure;
  for (auto _ : state) {
    // The reference draws on the processor, as the program's pages do. It
    // is read alone (pages of a library both trees map count half to each
    // in PSS while both run), before and after the program, and the two
    // readings' mean stands beside the program's: other programs on the
    // machine share the same libraries by turns, and PSS moves with them.
    const auto plain_before = plain_window_memory(bench::Drawing::Processor);
    if (!plain_before) {
      failure = "the plain window did not load its page";
      break;
    }
    ProgramReadings readings;
    failure = run_program(home, *speech, dictations(), readings);
    if (!failure.empty()) break;
    const auto plain_after = plain_window_memory(bench::Drawing::Processor);
    if (!plain_after) {
      failure = "the plain window did not load its page";
      break;
    }
    const TreeMemory plain = mean_of(*plain_before, *plain_after);
    const auto& after = readings.after;
    const TreeMemory& after_20 = after[DICTATIONS - 1];
    set_tree_counters(state, "rest", readings.rest);
    set_tree_counters(state, "after_1", after.front());
    set_tree_counters(state, "after_10", after[9]);
    set_tree_counters(state, "after_20", after_20);
    set_tree_counters(state, "plain_window", plain);
    state.counters["plain_window_before_pss_mib"] = plain_before->pss_mib;
    state.counters["plain_window_after_pss_mib"] = plain_after->pss_mib;
    state.counters["processes"] = readings.rest.processes;
    state.counters["plain_window_processes"] = plain.processes;
    set_ratios(state, "rest", readings.rest, plain);
    set_ratios(state, "after_20", after_20, plain);
    if (readings.idle) {
      set_tree_counters(state, "idle_after_20", *readings.idle);
      set_ratios(state, "idle_after_20", *readings.idle, plain);
    }
    state.counters["growth_10_to_20_anon_mib"] = after_20.anon_mib - after[9].anon_mib;
    state.counters["growth_10_to_20_pss_mib"] = after_20.pss_mib - after[9].pss_mib;
    state.counters["growth_10_to_20_rss_mib"] = after_20.rss_mib - after[9].rss_mib;
    // Which part grew: the program, or its web processes.
    state.counters["growth_10_to_20_app_rss_mib"] = after_20.app_rss_mib - after[9].app_rss_mib;
    state.counters["growth_10_to_20_web_rss_mib"] = web_rss(after_20) - web_rss(after[9]);
    if (after.size() >= 40) {
      set_tree_counters(state, "after_40", after[39]);
      set_ratios(state, "after_40", after[39], plain);
      state.counters["growth_10_to_40_anon_mib"] = after[39].anon_mib - after[9].anon_mib;
      state.counters["growth_10_to_40_pss_mib"] = after[39].pss_mib - after[9].pss_mib;
      set_fitted_growth(state, after, 10, 40);
      state.counters["growth_20_to_40_anon_mib"] = after[39].anon_mib - after_20.anon_mib;
      state.counters["growth_20_to_40_pss_mib"] = after[39].pss_mib - after_20.pss_mib;
      state.counters["growth_20_to_40_rss_mib"] = after[39].rss_mib - after_20.rss_mib;
      state.counters["growth_20_to_40_app_rss_mib"] = after[39].app_rss_mib - after_20.app_rss_mib;
      state.counters["growth_20_to_40_web_rss_mib"] = web_rss(after[39]) - web_rss(after_20);
      set_fitted_growth(state, after, 20, 40);
    }
    set_fitted_growth(state, after, 10, 20);
    if (after.size() > static_cast<std::size_t>(DICTATIONS)) {
      set_tree_counters(state, "after_last", after.back());
      set_ratios(state, "after_last", after.back(), plain);
      state.counters["dictations"] = static_cast<double>(after.size());
    }
  }
  if (!failure.empty()) {
    home.keep_folder();
    state.SkipWithError(failure.c_str());
    // Its output says why.
    std::fprintf(stderr, "the program's output is kept in %s\n", (home.dir() / "program.out").c_str());
  }
}
BENCHMARK(BM_process_tree_memory_beside_plain_window)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
