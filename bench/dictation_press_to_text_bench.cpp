// bench-libs: brindlow_app brindlow_os brindlow_test_support brindlow::gtk3
// A dictation's stop as a person feels it, on the road a dictation takes:
// the built program with the stand-in model and its real settings store,
// started as at login; SIGUSR2 to start, the spoken pilot played into the
// test environment's microphone (the sound server, the program's real
// recorder and voice detector), SIGUSR2 to stop; the text pasted through
// the desktop clipboard and XTest keys into a text field of another
// program, while a third program (xclip) owned the clipboard before, as the
// usual case is. The field stamps each of its changes on the system's
// monotonic clock, the one this benchmark reads when it sends the stop.
// Needs the display, sound server, bus and keyring of scripts/test-env.
//
// Figure: the wait beyond recognition and the paste delay ("wait_*_ms"),
// i.e. stop signal to text in the field minus the profile's
// "transcribe_primary" step minus paste_delay_ms, median and 90th
// percentile of 10 dictations of 3 s and of 20 s. Where the milliseconds
// go: the median of each step of the program's own profile ("step_*_ms",
// whole milliseconds; "stop_handoff" runs from the signal's handling to the
// stop's thread, "stop_recording" the recorder's stop, "paste_dispatch_wait"
// the hand-over to the paste, "paste_to_text" the paste from its start to
// the keys, its delay included), and "outside_profile_ms", what the
// profile's clock misses: the signal's delivery before the program reads
// the time, and the field's fetch of the text from the clipboard after the
// keys. Reference in the same run: a bare clipboard paste of the same text
// into the same field from this process (a clipboard write and Ctrl+V
// through XTest, call to text), median of 10; "ratio" is the wait over it.
// Target: a wait under 10 ms; the same with the keyring daemon stopped for
// 3 s from just before the stop ("SlowKeyring").
// BRINDLOW_BENCH_PRESS_TO_TEXT_PROGRAM=<launcher> measures another build of
// the program (a copy kept from before a change) on the same road;
// BRINDLOW_BENCH_PRESS_TO_TEXT_LOG=<file> keeps the program's log.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/app_paths.h"
#include "common/clock.h"
#include "insertion/input.h"
#include "os/clipboard.h"
#include "os/key_synth.h"
#include "os/secret_store.h"
#include "security/secret_store.h"
#include "settings/defaults.h"
#include "support/build_paths.h"
#include "support/dictating_program.h"
#include "support/first_dictation_standin.h"
#include "support/scratch.h"
#include "support/subprocess.h"

namespace {

using namespace brindlow;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyTime = std::chrono::steady_clock::time_point;

constexpr int DICTATIONS = 10;
constexpr auto KEYRING_STALL = 3s;
constexpr const char* TARGET_TITLE = "press-to-text-target";
constexpr const char* PROFILE = "Pipeline profile [";
constexpr const char* REFERENCE_TEXT = "uh the brendlow dictation works.";
// The saved settings' paste delay.
const double PASTE_DELAY_MS = static_cast<double>(settings::get_default_settings().paste_delay_ms);

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double p90(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 9 / 10)];
}
double ms_between(SteadyTime a, SteadyTime b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The field's stamps: "<monotonic seconds> <length>" a line.
class FieldStamps {
 public:
  explicit FieldStamps(fs::path path) : path_(std::move(path)) {}
  // The first change after `since` that left text in the field.
  std::optional<SteadyTime> filled_after(SteadyTime since) const {
    std::ifstream in(path_);
    double seconds = 0;
    std::size_t length = 0;
    while (in >> seconds >> length) {
      const SteadyTime at{std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(seconds))};
      if (at >= since && length > 0) return at;
    }
    return std::nullopt;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The steps of the newest profile line after `from` in the log, by name (a
// step met twice counts twice), with "total"; empty when there is none.
std::map<std::string, double> profile_after(const std::string& log, std::size_t from) {
  std::map<std::string, double> steps;
  const std::size_t at = log.find(PROFILE, from);
  if (at == std::string::npos) return steps;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  const auto total = line.find(" total=");
  if (total != std::string::npos) steps["total"] = std::atof(line.c_str() + total + 7);
  const auto list = line.find(" steps=");
  if (list == std::string::npos) return steps;
  std::istringstream items(line.substr(list + 7));
  for (std::string item; std::getline(items, item, ',');) {
    const auto start = item.find_first_not_of(' ');
    const auto eq = item.rfind('=');
    if (start == std::string::npos || eq == std::string::npos || eq < start) continue;
    steps[item.substr(start, eq - start)] += std::atof(item.c_str() + eq + 1);
  }
  return steps;
}

// The secret service's daemon of this session's bus, found by its bus
// address; -1 when there is none.
pid_t keyring_daemon() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus) return -1;
  const std::string wanted = std::string("DBUS_SESSION_BUS_ADDRESS=") + bus;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string command;
    std::getline(comm, command);
    if (command.rfind("gnome-keyring-d", 0) != 0) continue;
    std::ifstream environ_file(entry.path() / "environ");
    std::string variables((std::istreambuf_iterator<char>(environ_file)), std::istreambuf_iterator<char>());
    std::istringstream each(variables);
    for (std::string variable; std::getline(each, variable, '\0');) {
      if (variable == wanted) return static_cast<pid_t>(std::stol(name));
    }
  }
  return -1;
}

// GTK's loop on a thread of this process's own, for the bare paste: the
// desktop clipboard answers its readers from there.
class GtkLoop {
 public:
  GtkLoop() {
    std::promise<bool> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, &ready] {
      if (!gtk_init_check(nullptr, nullptr)) {
        ready.set_value(false);
        return;
      }
      loop_ = g_main_loop_new(nullptr, FALSE);
      g_main_context_acquire(g_main_context_default());
      ready.set_value(true);
      g_main_loop_run(loop_);
      g_main_context_release(g_main_context_default());
    });
    running_ = started.get();
  }
  ~GtkLoop() {
    if (loop_) g_main_loop_quit(loop_);
    if (thread_.joinable()) thread_.join();
    if (loop_) g_main_loop_unref(loop_);
  }
  bool running() const { return running_; }

 private:
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  bool running_ = false;
};

struct Rig {
  fs::path dir = bench::make_scratch_dir("press-to-text");
  fs::path home = dir / "home";
  std::map<std::string, std::optional<std::string>> env{
      {"HOME", home.string()}, {"XDG_DATA_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}};
  std::optional<AppPaths> paths;
  std::shared_ptr<security::SecureStore> secure;
  FieldStamps stamps{dir / "field.stamps"};
  std::unique_ptr<bench::Child> field;
  std::unique_ptr<bench::ProgramLog> log;
  std::unique_ptr<bench::Child> program;
  std::map<int, fs::path> speech;  // by seconds
  std::unique_ptr<GtkLoop> gtk;
  std::shared_ptr<os::Clipboard> clipboard;
  std::unique_ptr<os::KeySynth> keys;
  std::string why_not;  // empty: ready

  Rig() {
    for (const char* variable : {"BRINDLOW_TEST_DISPLAY", "BRINDLOW_TEST_PULSE", "BRINDLOW_TEST_KEYRING"}) {
      if (!std::getenv(variable)) {
        why_not = "needs the display, sound server and keyring of scripts/test-env";
        return;
      }
    }
    fs::create_directories(home);
    for (const auto& [key, value] : env) {
      if (value) setenv(key.c_str(), value->c_str(), 1);
      else unsetenv(key.c_str());
    }
    paths = AppPaths::from_environment();
    secure = std::make_shared<security::SecureStore>(os::make_system_secret_store(security::SECURE_STORE_SERVICE),
                                                     Clock::real());
    brindlow::testing::install_first_dictation_model(paths->data_dir / "models", "parakeet-tdt-0.6b-v3-int8");
    for (int seconds : {3, 20}) {
      fs::create_directories(dir / std::to_string(seconds));
      auto made = bench::spoken_pilot(dir / std::to_string(seconds),
                                      "this is a short test of the dictation, spoken over the pilot tone so that the "
                                      "voice detector keeps every frame of it until the end",
                                      seconds);
      if (!made) {
        why_not = "could not make the spoken pilot";
        return;
      }
      speech[seconds] = *made;
    }
    if (!bench::save_local_model_settings(*paths, *secure)) {
      why_not = "could not save the settings";
      return;
    }
    field = std::make_unique<bench::Child>(
        std::vector<std::string>{"/usr/bin/python3", "-c", bench::TARGET_FIELD_SCRIPT, TARGET_TITLE,
                                 stamps.path().string()},
        std::map<std::string, std::optional<std::string>>{}, dir / "field.out");
    auto found = brindlow::testing::run_process({"/usr/bin/xdotool", "search", "--sync", "--name", TARGET_TITLE});
    if (found.exit_code != 0) {
      why_not = "the field did not open";
      return;
    }
    const std::string window = found.out.substr(0, found.out.find('\n'));
    log = std::make_unique<bench::ProgramLog>(paths->log_dir / "brindlow.log");
    const char* other_program = std::getenv("BRINDLOW_BENCH_PRESS_TO_TEXT_PROGRAM");
    program = std::make_unique<bench::Child>(
        std::vector<std::string>{other_program ? other_program : BRINDLOW_EXECUTABLE, "--start-hidden", "--debug"}, env,
        dir / "program.out");
    if (!log->wait_for_count("Signal handlers registered", 1, 60s)) {
      why_not = "the program did not start";
      return;
    }
    (void)brindlow::testing::run_process({"/usr/bin/xdotool", "windowfocus", "--sync", window});
    gtk = std::make_unique<GtkLoop>();
    if (!gtk->running()) {
      why_not = "GTK cannot open the display";
      return;
    }
    clipboard = os::make_system_clipboard();
    auto synth = os::make_system_key_synth_factory(Clock::real())();
    if (synth.is_err()) {
      why_not = "no XTest keys: " + synth.error();
      return;
    }
    keys = std::move(synth).value();
  }
  ~Rig() {
    if (const char* kept = std::getenv("BRINDLOW_BENCH_PRESS_TO_TEXT_LOG"); kept && log) std::ofstream(kept) << log->text();
    program.reset();
    keys.reset();
    gtk.reset();
    field.reset();
    if (secure) {
      (void)secure->delete_secret_value(security::SETTINGS_INTEGRITY_ACCOUNT);
      (void)secure->delete_secret_value(security::SETTINGS_INTEGRITY_PREVIOUS_ACCOUNT);
    }
    fs::remove_all(dir);
  }

  // Another program owns the clipboard, as after a copy there.
  void another_program_owns_the_clipboard() {
    (void)brindlow::testing::run_process(
        {"/bin/sh", "-c", "printf %s 'copied before' | /usr/bin/xclip -selection clipboard -i >/dev/null 2>&1"});
  }

  void clear_field() {
    (void)brindlow::testing::run_process({"/usr/bin/xdotool", "key", "ctrl+a", "BackSpace"});
  }
};

Rig& rig() {
  static Rig made;
  return made;
}

struct Dictation {
  double stop_to_text_ms = 0;
  std::map<std::string, double> profile;
};

std::optional<Dictation> dictate(Rig& r, int seconds, bool slow_keyring, std::string& failure) {
  r.clear_field();
  r.another_program_owns_the_clipboard();
  const std::size_t started = bench::count_of(r.log->text(), "Recording started in");
  ::kill(r.program->pid(), SIGUSR2);
  if (!r.log->wait_for_count("Recording started in", started + 1, 20s)) {
    failure = "the dictation did not start";
    return std::nullopt;
  }
  if (brindlow::testing::run_process({"/usr/bin/paplay", "-d", "vsink", r.speech[seconds].string()}).exit_code != 0) {
    failure = "paplay failed";
    return std::nullopt;
  }
  // The recorder's worker catches up with the speech before the stop, as
  // it does while a person talks.
  std::this_thread::sleep_for(200ms);
  const std::size_t log_size = r.log->text().size();
  const std::size_t profiles = bench::count_of(r.log->text(), PROFILE);
  const pid_t keyring = slow_keyring ? keyring_daemon() : -1;
  if (slow_keyring && keyring < 0) {
    failure = "no keyring daemon of this session";
    return std::nullopt;
  }
  if (keyring > 0) ::kill(keyring, SIGSTOP);
  const auto stopped = std::chrono::steady_clock::now();
  ::kill(r.program->pid(), SIGUSR2);
  std::optional<SteadyTime> at;
  while (!at && std::chrono::steady_clock::now() < stopped + 60s) {
    std::this_thread::sleep_for(1ms);
    at = r.stamps.filled_after(stopped);
    if (keyring > 0 && std::chrono::steady_clock::now() >= stopped + KEYRING_STALL) {
      ::kill(keyring, SIGCONT);
    }
  }
  if (keyring > 0) {
    std::this_thread::sleep_until(stopped + KEYRING_STALL);
    ::kill(keyring, SIGCONT);
  }
  if (!at) {
    failure = "no text in the field within 60 s";
    return std::nullopt;
  }
  Dictation d;
  d.stop_to_text_ms = ms_between(stopped, *at);
  if (!r.log->wait_for_count(PROFILE, profiles + 1, 30s)) {
    failure = "no profile of the dictation";
    return std::nullopt;
  }
  d.profile = profile_after(r.log->text(), log_size);
  // What the stop leaves after the text (the history row, the settings
  // write, the clipboard's restore) is done long before a person speaks
  // again.
  std::this_thread::sleep_for(keyring > 0 ? 2s : 1s);
  return d;
}

// A bare clipboard paste of `text` into the field from this process: the
// clipboard written, Ctrl+V through XTest, the call to the text.
std::optional<double> bare_paste_ms(Rig& r, const std::string& text) {
  r.clear_field();
  r.another_program_owns_the_clipboard();
  const auto started = std::chrono::steady_clock::now();
  if (r.clipboard->write_text(text).is_err()) return std::nullopt;
  auto clock = Clock::real();
  if (insertion::input::send_paste_ctrl_v(*r.keys, *clock).is_err()) return std::nullopt;
  std::optional<SteadyTime> at;
  while (!at && std::chrono::steady_clock::now() < started + 5s) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    at = r.stamps.filled_after(started);
  }
  if (!at) return std::nullopt;
  return ms_between(started, *at);
}

std::vector<double> bare_pastes(Rig& r) {
  std::vector<double> bare;
  for (int i = 0; i < DICTATIONS; ++i) {
    if (auto ms = bare_paste_ms(r, REFERENCE_TEXT)) bare.push_back(*ms);
  }
  return bare;
}

void press_to_text(benchmark::State& state, bool slow_keyring) {
  Rig& r = rig();
  if (!r.why_not.empty()) return state.SkipWithError(r.why_not.c_str());
  const int seconds = static_cast<int>(state.range(0));
  std::string failure;
  // The first dictation loads the model; it is not one of those measured.
  static bool warmed = false;
  if (!warmed) {
    if (!dictate(r, 3, false, failure)) return state.SkipWithError(("warm-up: " + failure).c_str());
    warmed = true;
  }
  const std::vector<double> bare = bare_pastes(r);
  std::vector<double> waits;
  std::vector<double> totals;
  std::vector<double> outside;
  std::map<std::string, std::vector<double>> steps;
  for (auto _ : state) {
    auto d = dictate(r, seconds, slow_keyring, failure);
    if (!d) return state.SkipWithError(failure.c_str());
    const double inference = d->profile["transcribe_primary"];
    waits.push_back(d->stop_to_text_ms - inference - PASTE_DELAY_MS);
    totals.push_back(d->stop_to_text_ms);
    outside.push_back(d->stop_to_text_ms - d->profile["total"]);
    for (const auto& [name, ms] : d->profile) steps[name].push_back(ms);
    state.SetIterationTime(d->stop_to_text_ms / 1000.0);
  }
  state.counters["wait_median_ms"] = median(waits);
  state.counters["wait_p90_ms"] = p90(waits);
  state.counters["stop_to_text_median_ms"] = median(totals);
  state.counters["outside_profile_ms"] = median(outside);
  // Every step that took a millisecond or more in most dictations, and the
  // main ones always.
  for (const char* name : {"stop_handoff", "stop_recording", "transcribe_primary", "paste_dispatch_wait",
                           "paste_to_text", "total"}) {
    steps[name];
  }
  for (const auto& [name, ms] : steps) {
    const double typical = median(ms);
    if (typical >= 1 || name == "stop_handoff" || name == "stop_recording" || name == "paste_dispatch_wait") {
      state.counters["step_" + name + "_ms"] = typical;
    }
  }
  state.counters["paste_delay_ms"] = PASTE_DELAY_MS;
  state.counters["bare_paste_median_ms"] = median(bare);
  if (median(bare) > 0) state.counters["ratio"] = median(waits) / median(bare);
}

void BM_PressToText(benchmark::State& state) { press_to_text(state, false); }
BENCHMARK(BM_PressToText)->Arg(3)->Arg(20)->Iterations(DICTATIONS)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PressToTextSlowKeyring(benchmark::State& state) { press_to_text(state, true); }
BENCHMARK(BM_PressToTextSlowKeyring)->Arg(3)->Iterations(DICTATIONS)->Unit(benchmark::kMillisecond)->UseManualTime();

// The reference alone: one bare clipboard paste into the field, call to
// text.
void BM_ReferenceBarePaste(benchmark::State& state) {
  Rig& r = rig();
  if (!r.why_not.empty()) return state.SkipWithError(r.why_not.c_str());
  std::vector<double> ms;
  for (auto _ : state) {
    auto bare = bare_paste_ms(r, REFERENCE_TEXT);
    if (!bare) return state.SkipWithError("the bare paste did not reach the field");
    ms.push_back(*bare);
    state.SetIterationTime(ms.back() / 1000.0);
  }
  state.counters["median_ms"] = median(ms);
}
BENCHMARK(BM_ReferenceBarePaste)->Iterations(DICTATIONS)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
