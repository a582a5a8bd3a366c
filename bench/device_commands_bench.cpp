// bench-libs: brindlow_app brindlow::pulse
// The device list and the microphone selection through the dispatcher,
// with 10 input sources, beside one settings read and one settings write of
// the same store (the references measured in the same run). Both commands hold the main thread:
// target under 10 ms a call.
//
// The fake host runs everywhere; with BRINDLOW_TEST_PULSE set (under
// scripts/test-env) the same two commands also run against the real sound
// server with 10 null sinks loaded, whose monitors are the sources. Beside
// them, the floor any host pays on that server in the same run: one bare
// server-information round trip, and the bare source list with the server
// information asked together, each over a connection of libpulse's own.
// A listing costs about one of the latter; the selection about one listing
// plus the settings write.
#include <benchmark/benchmark.h>
#include <pulse/pulseaudio.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "commands/audio/commands.h"
#include "command_kit/command_declaration.h"
#include "command_kit/invoke_handler.h"
#include "settings/settings_access.h"
#include "audio/audio_settings_access.h"
#include "audio/recording.h"
#include "os/fake/fake_audio_host.h"
#include "os/fake/memory_secret_store.h"
#include "settings/persistence.h"
#include "shell/fake/fake_shell.h"
#include "support/scratch.h"

namespace brindlow::commands {
namespace {

namespace fs = std::filesystem;

constexpr int SOURCES = 10;

struct DeviceBench {
  explicit DeviceBench(std::shared_ptr<os::AudioHost> audio_host) : host(std::move(audio_host)) {
    root = brindlow::bench::make_scratch_dir("device-bench");
    paths = AppPaths::under_root(root);
    fs::create_directories(paths.data_dir);
    auto clock = Clock::real();
    store = std::make_shared<brindlow::settings::SettingsStore>(brindlow::settings::SettingsStoreContext{
        std::make_shared<os::JsonStoreRegistry>(paths.data_dir, clock),
        std::make_shared<security::SecureStore>(std::make_shared<os::MemorySecretStore>(), clock), paths, nullptr,
        clock, "1.0.0", nullptr});
    brindlow::settings::install_settings_store(app, store);
    store->write_settings(store->get_settings());
    app.manage<os::AudioHost>(host);
    brindlow::audio::AudioManagerDeps deps;
    deps.host = host;
    deps.settings = brindlow::audio::make_audio_settings_access(brindlow::settings::store_settings_access(store));
    deps.lid_closed = [] { return false; };
    app.manage(std::make_shared<brindlow::audio::AudioRecordingManager>(std::move(deps)));
    dispatcher = std::make_unique<command_kit::CommandDispatcher>(app, &runtime, command_kit::entries_of(commands::audio::declarations(), paths));
  }
  ~DeviceBench() {
    runtime.shutdown();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  bool call(const char* name, nlohmann::json payload, bool& ok) {
    shell::CommandCall c;
    c.name = name;
    c.payload = std::move(payload);
    c.window_label = "main";
    c.reply = shell::CommandReply([&ok](shell::CommandAnswer a) { ok = a.ok; });
    return dispatcher->invoke_handler(std::move(c));
  }

  fs::path root;
  AppPaths paths;
  std::shared_ptr<os::AudioHost> host;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<brindlow::settings::SettingsStore> store;
  AsyncRuntime runtime{AsyncRuntime::Options{1, 1}};
  std::unique_ptr<command_kit::CommandDispatcher> dispatcher;
};

std::shared_ptr<os::AudioHost> fake_host_with_sources() {
  auto host = std::make_shared<os::FakeAudioHost>();
  for (int i = 0; i < SOURCES; ++i) host->add_device(os::FakeDevice{"Source " + std::to_string(i)});
  host->set_default_input(0);
  return host;
}

// The 10 null sinks of the real server, loaded for the program's run.
struct NullSinks {
  NullSinks() {
    for (int i = 0; i < SOURCES; ++i) {
      const std::string name = "bench_src_" + std::to_string(::getpid()) + "_" + std::to_string(i);
      std::string command = "/usr/bin/pactl load-module module-null-sink sink_name=" + name;
      FILE* out = ::popen(command.c_str(), "r");
      if (!out) continue;
      char line[64] = {};
      if (std::fgets(line, sizeof line, out)) modules.push_back(std::string(line).substr(0, std::string(line).find('\n')));
      ::pclose(out);
    }
  }
  ~NullSinks() {
    for (const auto& index : modules) std::system(("/usr/bin/pactl unload-module " + index).c_str());
  }
  std::vector<std::string> modules;
};

std::shared_ptr<os::AudioHost> pulse_host(benchmark::State& state, std::unique_ptr<NullSinks>& sinks) {
  if (!std::getenv("BRINDLOW_TEST_PULSE")) {
    state.SkipWithError("needs the PulseAudio server of scripts/test-env");
    return nullptr;
  }
  sinks = std::make_unique<NullSinks>();
  if (sinks->modules.size() != SOURCES) {
    state.SkipWithError("pactl could not load the null sinks");
    return nullptr;
  }
  auto host = os::make_pulse_host();
  if (host.is_err()) {
    state.SkipWithError(host.error().c_str());
    return nullptr;
  }
  return std::move(host).value();
}

// A bare libpulse connection on a threaded main loop, as the host makes
// one, for the reference round trips.
class RawPulse {
 public:
  RawPulse() {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_ || pa_threaded_mainloop_start(loop_) < 0) return;
    pa_threaded_mainloop_lock(loop_);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "device-bench-reference");
    pa_context_set_state_callback(context_, &RawPulse::wake, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) >= 0) {
      while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) && pa_context_get_state(context_) != PA_CONTEXT_READY)
        pa_threaded_mainloop_wait(loop_);
      ready_ = pa_context_get_state(context_) == PA_CONTEXT_READY;
    }
    pa_threaded_mainloop_unlock(loop_);
  }
  ~RawPulse() {
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    if (context_) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }
  RawPulse(const RawPulse&) = delete;
  RawPulse& operator=(const RawPulse&) = delete;

  bool ready() const { return ready_; }

  // One round trip: the server information.
  bool server_info() {
    pa_threaded_mainloop_lock(loop_);
    bool answered = wait(pa_context_get_server_info(context_, &RawPulse::on_server, this));
    pa_threaded_mainloop_unlock(loop_);
    return answered;
  }

  // The source list and the server information, sent together.
  bool sources_with_server_info() {
    pa_threaded_mainloop_lock(loop_);
    pa_operation* info = pa_context_get_server_info(context_, &RawPulse::on_server, this);
    pa_operation* list = pa_context_get_source_info_list(context_, &RawPulse::on_source, this);
    const bool answered = wait(info) & wait(list);
    pa_threaded_mainloop_unlock(loop_);
    return answered;
  }

  std::size_t sources_seen = 0;

 private:
  static void wake(pa_context*, void* self) { pa_threaded_mainloop_signal(static_cast<RawPulse*>(self)->loop_, 0); }
  static void on_server(pa_context*, const pa_server_info*, void* self) { wake(nullptr, self); }
  static void on_source(pa_context*, const pa_source_info* info, int eol, void* self) {
    if (eol == 0 && info) ++static_cast<RawPulse*>(self)->sources_seen;
    wake(nullptr, self);
  }
  bool wait(pa_operation* op) {
    if (!op) return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return done;
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool ready_ = false;
};

void list_microphones(benchmark::State& state, std::shared_ptr<os::AudioHost> host) {
  DeviceBench bench(std::move(host));
  bool ok = false;
  for (auto _ : state) benchmark::DoNotOptimize(bench.call("get_available_microphones", nlohmann::json::object(), ok));
  if (!ok) state.SkipWithError("the list failed");
}

// Alternates between two sources so every call writes the store file.
void select_microphone(benchmark::State& state, std::shared_ptr<os::AudioHost> host) {
  DeviceBench bench(std::move(host));
  bool ok = false;
  int next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.call("set_selected_microphone", {{"deviceName", std::to_string(next)}}, ok));
    next ^= 1;
  }
  if (!ok) state.SkipWithError("the selection failed");
}

void BM_reference_settings_read(benchmark::State& state) {
  DeviceBench bench(fake_host_with_sources());
  for (auto _ : state) benchmark::DoNotOptimize(bench.store->get_settings());
}

// The write every selection makes: one update of the store file.
void BM_reference_settings_write(benchmark::State& state) {
  DeviceBench bench(fake_host_with_sources());
  bool flag = false;
  for (auto _ : state) {
    flag = !flag;
    benchmark::DoNotOptimize(bench.store->update_settings([flag](brindlow::settings::AppSettings& s) {
      s.selected_microphone_index = flag ? "0" : "1";
    }));
  }
}

void BM_get_available_microphones_fake(benchmark::State& state) { list_microphones(state, fake_host_with_sources()); }
void BM_set_selected_microphone_fake(benchmark::State& state) { select_microphone(state, fake_host_with_sources()); }

void BM_get_available_microphones_pulse(benchmark::State& state) {
  std::unique_ptr<NullSinks> sinks;
  if (auto host = pulse_host(state, sinks)) list_microphones(state, std::move(host));
}
void BM_set_selected_microphone_pulse(benchmark::State& state) {
  std::unique_ptr<NullSinks> sinks;
  if (auto host = pulse_host(state, sinks)) select_microphone(state, std::move(host));
}

void BM_reference_pulse_server_info(benchmark::State& state) {
  std::unique_ptr<NullSinks> sinks;
  if (!pulse_host(state, sinks)) return;
  RawPulse raw;
  if (!raw.ready()) return state.SkipWithError("no connection to the sound server");
  for (auto _ : state) benchmark::DoNotOptimize(raw.server_info());
}

void BM_reference_pulse_source_list(benchmark::State& state) {
  std::unique_ptr<NullSinks> sinks;
  if (!pulse_host(state, sinks)) return;
  RawPulse raw;
  if (!raw.ready()) return state.SkipWithError("no connection to the sound server");
  for (auto _ : state) benchmark::DoNotOptimize(raw.sources_with_server_info());
  state.counters["sources"] = static_cast<double>(raw.sources_seen) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_reference_settings_read)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_reference_settings_write)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_get_available_microphones_fake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_set_selected_microphone_fake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_reference_pulse_server_info)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_reference_pulse_source_list)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_get_available_microphones_pulse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_set_selected_microphone_pulse)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brindlow::commands
