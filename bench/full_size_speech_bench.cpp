// bench-libs: brindlow_speech brindlow_stores brindlow_shell
// What a person waits for and what the machine gives with a speech model of
// the installed one's size: the full-size stand-in (`make full-size-model`,
// 0.6 billion int8 weights, random) through the program's speech engine
// (the transcription manager, its loader, session cache and request),
// beside a bare ONNX Runtime program run in the same process on the same
// files and samples: the three sessions with the runtime's defaults, the
// features, the encoder and a plain greedy TDT search, nothing else (the
// floor of this stack).
//
//   BM_FullSizeMemory: in a fresh process each (forked before this program
//     made any runtime thread), the engine and the bare program: the
//     anonymous memory and PSS idle, loaded, after a 20 s decode, and for
//     the engine after its unload (and after the heap is trimmed, as the
//     program's idle give-back does); the first decode after the press's
//     load beside the next one; from a process's start to the engine
//     ready, the session cache filled by an earlier one ("start_to_ready_ms";
//     the bare program's "first_load_in_process_ms"); the model files' size.
//   BM_FullSizeLoad: press to engine ready (initiate_model_load, the load a
//     dictation's press starts) with the session cache warm, and the first
//     load after a download (cache miss), beside the bare sessions' build.
//   BM_FullSizeStopWait/<s>: the request a single-shot stop makes for an
//     English dictation of s seconds, beside the bare decode of the same
//     audio; BM_FullSizeStopWaitChunked: a 60 s Spanish dictation whose
//     chunks cut at its pauses were transcribed while it was spoken, so the
//     stop waits for the last chunk's request.
//   BM_FullSizeDecodeThreads/<n>: the bare decode of 20 s at n threads
//     (0: the program's count, then 2, 4 and the processor count),
//     real-time factor; and the thread count the program chooses for 2, 4
//     and 16 processors and for this process (run it under taskset to see
//     the choice beside the processors it may use).
//
// Speech is espeak-ng's (a synthetic voiced signal without it). Skipped
// when the full-size model was not made.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "process/heap.h"
#include "speech/model.h"
#include "speech/parakeet/execution.h"
#include "speech/parakeet/execution_ort.h"
#include "speech/parakeet/ort_runtime.h"
#include "speech/transcription.h"
#include "shell/fake/fake_shell.h"
#include "support/build_paths.h"
#include "support/scratch.h"
#include "support/standin_speech_model.h"

namespace {

namespace fs = std::filesystem;
using namespace brindlow;
using Clock = std::chrono::steady_clock;

constexpr const char* MODEL_ID = "full-size-tdt";
constexpr std::size_t RATE = 16000;
constexpr std::size_t VOCAB = 8193;  // the blank last
constexpr std::size_t DURATIONS = 5;
constexpr std::size_t MAX_SYMBOLS_PER_STEP = 5;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

fs::path full_size_folder() { return fs::path(BRINDLOW_BINARY_DIR) / "full-size-model"; }

std::uint64_t model_bytes() {
  std::uint64_t total = 0;
  for (const char* name : {"encoder-model.int8.onnx", "decoder_joint-model.int8.onnx", "nemo128.onnx"})
    total += fs::file_size(full_size_folder() / name);
  return total;
}

bool ready(benchmark::State& state) {
  setenv(speech::parakeet::ORT_DYLIB_PATH_ENV, BRINDLOW_ORT_LIBRARY, 0);
  if (auto loaded = speech::parakeet::load_ort_api(); loaded.is_err()) {
    state.SkipWithError(loaded.error().c_str());
    return false;
  }
  if (!fs::exists(full_size_folder() / ".stamp")) {
    state.SkipWithError("full-size model missing: make full-size-model");
    return false;
  }
  return true;
}

// --- audio -----------------------------------------------------------------

const char* const ENGLISH =
    "Please send the quarterly report to the whole team before Friday. We should review the budget, the "
    "hiring plan and the launch dates in the next meeting. Remind me to call the dentist tomorrow morning. "
    "The new design looks cleaner, but the buttons are still too small on a phone. ";
const char* const SPANISH =
    "Por favor, envía el informe trimestral a todo el equipo antes del viernes. Tenemos que revisar el "
    "presupuesto y las fechas del lanzamiento en la próxima reunión. Recuérdame llamar al dentista mañana por "
    "la mañana. El nuevo diseño se ve más limpio, pero los botones siguen siendo pequeños. ";

// `seconds` of speech at 16 kHz: the text spoken again until it fills them.
std::vector<float> speech(const char* voice, const char* text, std::size_t seconds) {
  const std::size_t wanted = seconds * RATE;
  const fs::path dir = bench::make_scratch_dir("speech");
  std::string all;
  for (int i = 0; i < 1 + static_cast<int>(seconds / 12); ++i) all += text;
  std::ofstream(dir / "text.txt") << all;
  const std::string command = "espeak-ng -v " + std::string(voice) + " -s 160 -f '" + (dir / "text.txt").string() +
                              "' -w '" + (dir / "s.wav").string() + "' 2>/dev/null && sox '" + (dir / "s.wav").string() +
                              "' -t raw -r 16000 -e signed -b 16 -c 1 '" + (dir / "s.raw").string() + "' 2>/dev/null";
  std::vector<float> out;
  if (std::system(command.c_str()) == 0) {
    std::ifstream raw(dir / "s.raw", std::ios::binary);
    std::vector<int16_t> pcm(wanted);
    raw.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    pcm.resize(static_cast<std::size_t>(raw.gcount()) / 2);
    for (int16_t s : pcm) out.push_back(static_cast<float>(s) / 32768.0f);
  }
  fs::remove_all(dir);
  if (out.empty()) {
    for (std::size_t i = 0; i < wanted; ++i) {
      const double t = static_cast<double>(i) / RATE;
      out.push_back(static_cast<float>(0.3 * std::sin(2 * M_PI * 180 * t) * (0.5 + 0.5 * std::sin(2 * M_PI * 3 * t))));
    }
  }
  out.resize(wanted, 0.0f);  // speech that ran short ends in silence
  return out;
}

// --- the bare program --------------------------------------------------------

struct BareDecode {
  std::size_t tokens = 0;
  std::size_t words = 0;  // pieces that begin a word (the generator's even ids)
  std::size_t steps = 0;
};

class BareModel {
 public:
  BareModel(Ort::Env& env, int threads)
      : features_(open(env, "nemo128.onnx", threads)),
        encoder_(open(env, "encoder-model.int8.onnx", threads)),
        joint_(open(env, "decoder_joint-model.int8.onnx", threads)) {}

  BareDecode decode(std::vector<float> samples) {
    auto memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeCPU);
    std::array<int64_t, 2> wave_shape{1, static_cast<int64_t>(samples.size())};
    int64_t wave_len = static_cast<int64_t>(samples.size());
    std::array<int64_t, 1> one{1};
    std::array<Ort::Value, 2> wave{
        Ort::Value::CreateTensor<float>(memory, samples.data(), samples.size(), wave_shape.data(), 2),
        Ort::Value::CreateTensor<int64_t>(memory, &wave_len, 1, one.data(), 1)};
    const char* f_in[] = {"waveforms", "waveforms_lens"};
    const char* f_out[] = {"features"};
    auto features = features_.Run(Ort::RunOptions{nullptr}, f_in, wave.data(), 2, f_out, 1);
    // Straight in: the extractor gives [1, 128, T], the encoder's layout.
    auto feature_shape = features[0].GetTensorTypeAndShapeInfo().GetShape();
    int64_t frames = feature_shape[2];
    std::array<Ort::Value, 2> enc_in{std::move(features[0]),
                                     Ort::Value::CreateTensor<int64_t>(memory, &frames, 1, one.data(), 1)};
    const char* e_in[] = {"audio_signal", "length"};
    const char* e_out[] = {"outputs", "encoded_lengths"};
    auto encoded = encoder_.Run(Ort::RunOptions{nullptr}, e_in, enc_in.data(), 2, e_out, 2);
    const auto shape = encoded[0].GetTensorTypeAndShapeInfo().GetShape();  // [1, 1024, F]
    const auto dim = static_cast<std::size_t>(shape[1]);
    const auto n = static_cast<std::size_t>(std::min<int64_t>(shape[2], encoded[1].GetTensorData<int64_t>()[0]));
    const float* enc = encoded[0].GetTensorData<float>();

    std::vector<float> frame(dim);
    std::array<int64_t, 3> frame_shape{1, static_cast<int64_t>(dim), 1};
    std::array<int64_t, 3> state_shape{2, 1, 640};
    std::vector<float> h(2 * 640, 0.0f), c(2 * 640, 0.0f);
    int32_t target = static_cast<int32_t>(VOCAB - 1);
    int32_t target_length = 1;
    std::array<int64_t, 2> target_shape{1, 1};
    const char* j_in[] = {"encoder_outputs", "targets", "target_length", "input_states_1", "input_states_2"};
    const char* j_out[] = {"outputs", "output_states_1", "output_states_2"};
    BareDecode out;
    std::size_t t = 0;
    std::size_t symbols = 0;
    while (t < n) {
      for (std::size_t d = 0; d < dim; ++d) frame[d] = enc[d * shape[2] + t];
      std::array<Ort::Value, 5> in{
          Ort::Value::CreateTensor<float>(memory, frame.data(), frame.size(), frame_shape.data(), 3),
          Ort::Value::CreateTensor<int32_t>(memory, &target, 1, target_shape.data(), 2),
          Ort::Value::CreateTensor<int32_t>(memory, &target_length, 1, one.data(), 1),
          Ort::Value::CreateTensor<float>(memory, h.data(), h.size(), state_shape.data(), 3),
          Ort::Value::CreateTensor<float>(memory, c.data(), c.size(), state_shape.data(), 3)};
      auto result = joint_.Run(Ort::RunOptions{nullptr}, j_in, in.data(), 5, j_out, 3);
      ++out.steps;
      const float* scores = result[0].GetTensorData<float>();
      const auto token = static_cast<std::size_t>(std::max_element(scores, scores + VOCAB) - scores);
      const auto duration =
          static_cast<std::size_t>(std::max_element(scores + VOCAB, scores + VOCAB + DURATIONS) - (scores + VOCAB));
      if (token != VOCAB - 1) {
        ++out.tokens;
        if (token % 2 == 0) ++out.words;
        target = static_cast<int32_t>(token);
        std::copy_n(result[1].GetTensorData<float>(), h.size(), h.data());
        std::copy_n(result[2].GetTensorData<float>(), c.size(), c.data());
        ++symbols;
      }
      if (duration > 0 || token == VOCAB - 1 || symbols >= MAX_SYMBOLS_PER_STEP) {
        t += std::max<std::size_t>(duration, 1);
        symbols = 0;
      }
    }
    return out;
  }

 private:
  static Ort::Session open(Ort::Env& env, const char* name, int threads) {
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(threads);
    return Ort::Session(env, (full_size_folder() / name).c_str(), options);
  }

  Ort::Session features_;
  Ort::Session encoder_;
  Ort::Session joint_;
};

Ort::Env& bare_env() {
  // The process has one runtime environment; the bare sessions keep
  // threads of their own, as a program that made its own would.
  auto env = speech::parakeet::execution::ort_env();
  if (env.is_err()) std::abort();
  return **env;
}

// --- the program's engine ---------------------------------------------------

// A data folder whose one-entry catalogue names the full-size folder, its
// files linked, not copied.
struct Rig {
  fs::path root;
  AppPaths paths;

  Rig() {
    root = bench::make_scratch_dir("full-size");
    paths = AppPaths::under_root(root, root / "res");
    fs::create_directories(paths.resource_dir);
    nlohmann::ordered_json entry{{"id", MODEL_ID},       {"name", "Full-size stand-in"}, {"description", "d"},
                                 {"filename", MODEL_ID}, {"asset_path", "x.tar.gz"},     {"size_mb", 630},
                                 {"is_directory", true}, {"engine_type", "Parakeet"},    {"accuracy_score", 0.5},
                                 {"speed_score", 0.5},   {"supports_translation", false},
                                 {"is_recommended", true},
                                 {"supported_languages", {"en", "es"}}};
    nlohmann::ordered_json doc{
        {"version", 1}, {"language_sets", nlohmann::ordered_json::object()}, {"models", {entry}}};
    std::ofstream(paths.resource_dir / "model_catalog.json") << doc.dump(2);
    const fs::path folder = paths.data_dir / "models" / MODEL_ID;
    fs::create_directories(folder);
    for (const char* name :
         {"encoder-model.int8.onnx", "decoder_joint-model.int8.onnx", "nemo128.onnx", "vocab.txt", "config.json"})
      fs::create_symlink(full_size_folder() / name, folder / name);
  }
  ~Rig() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

struct Engine {
  std::shared_ptr<shell::fake::FakeShell> shell;
  std::shared_ptr<speech::TranscriptionManager> manager;
  std::shared_ptr<std::atomic<bool>> dictating = std::make_shared<std::atomic<bool>>(false);
};

std::optional<Engine> make_engine(const Rig& rig, std::string language, std::string* error) {
  auto model = speech::ModelManager::create(
      {rig.paths, std::make_shared<bench::NoModelSettings>(), "https://assets.test"});
  if (model.is_err()) {
    *error = model.error();
    return std::nullopt;
  }
  Engine engine;
  engine.shell = std::make_shared<shell::fake::FakeShell>();
  engine.shell->set_run_main_tasks_immediately(true);
  speech::TranscriptionManagerDeps deps;
  deps.app = shell::AppHandle(engine.shell);
  deps.model_manager = *model;
  deps.read_settings = [language] {
    speech::TranscriptionSettings s;
    s.local_engine = true;
    s.selected_model = MODEL_ID;
    s.selected_language = language;
    return s;
  };
  deps.data_dir = rig.paths.data_dir;
  // A dictation records from the press to the stop: the keep-warm unload
  // leaves the model alone meanwhile.
  auto dictating = engine.dictating;
  deps.coordinator_snapshot = [dictating]() -> std::optional<speech::CoordinatorSessionSnapshot> {
    if (!dictating->load()) return speech::CoordinatorSessionSnapshot{};
    return speech::CoordinatorSessionSnapshot{1, observability::TranscriptionLifecycleState::Recording};
  };
  deps.is_recording = [dictating] { return dictating->load(); };
  auto manager = speech::TranscriptionManager::create(std::move(deps));
  if (manager.is_err()) {
    *error = manager.error();
    return std::nullopt;
  }
  engine.manager = std::move(manager).value();
  return engine;
}

// The load a press starts, until the engine is in its slot; false when it failed.
bool load_as_a_press_does(speech::TranscriptionManager& m) {
  m.initiate_model_load();
  while (!m.is_engine_loaded() && m.is_loading()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return m.is_engine_loaded();
}

// --- memory -------------------------------------------------------------------

struct Memory {
  double anonymous_mib = 0;
  double pss_mib = 0;
};

Memory memory_now() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string line;
  Memory m;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    double kib = 0;
    fields >> name >> kib;
    if (name == "Anonymous:") m.anonymous_mib = kib / 1024.0;
    if (name == "Pss:") m.pss_mib = kib / 1024.0;
  }
  return m;
}

// Runs `body` in a child process and answers the figures it wrote.
std::map<std::string, double> in_a_child(const std::function<void(std::map<std::string, double>&)>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    // The program's heap settings, as its main sets them first.
    process::tune_heap();
    std::map<std::string, double> figures;
    body(figures);
    std::string text;
    for (auto& [name, value] : figures) text += name + " " + std::to_string(value) + "\n";
    (void)!::write(pipe_fds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::map<std::string, double> figures;
  std::istringstream lines(text);
  std::string name;
  double value = 0;
  while (lines >> name >> value) figures[name] = value;
  return figures;
}

void put(std::map<std::string, double>& figures, const std::string& prefix, const Memory& m) {
  figures[prefix + "_anon_mib"] = m.anonymous_mib;
  figures[prefix + "_pss_mib"] = m.pss_mib;
}

void BM_FullSizeMemory(benchmark::State& state) {
  if (!ready(state)) return;
  const std::vector<float> audio = speech("en-us", ENGLISH, 20);
  std::map<std::string, double> engine, startup, bare;
  for (auto _ : state) {
    Rig rig;
    engine = in_a_child([&](std::map<std::string, double>& f) {
      std::string error;
      auto made = make_engine(rig, "en", &error);
      if (!made) return;
      auto& m = *made->manager;
      // The session cache filled as the first load after a download does;
      // the figures are a later start's.
      if (!load_as_a_press_does(m)) return;
      m.unload_model();
      ::malloc_trim(0);
      put(f, "idle", memory_now());
      const auto pressed = Clock::now();
      made->dictating->store(true);
      if (!load_as_a_press_does(m)) return;
      f["press_load_ms"] = 1000 * since(pressed);
      // The load's end: the heap is given back after the engine is ready.
      while (m.is_loading()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      put(f, "loaded", memory_now());
      // The first decode after a load (what the stop of the dictation
      // whose press loaded the model waits for) beside the next one.
      auto decode_started = Clock::now();
      if (m.transcribe_detailed_request(audio, std::nullopt).is_err()) return;
      f["first_decode_ms"] = 1000 * since(decode_started);
      put(f, "decoded", memory_now());
      decode_started = Clock::now();
      if (m.transcribe_detailed_request(audio, std::nullopt).is_err()) return;
      f["second_decode_ms"] = 1000 * since(decode_started);
      made->dictating->store(false);
      m.unload_model();
      put(f, "unloaded", memory_now());
      ::malloc_trim(0);
      put(f, "unloaded_trimmed", memory_now());
    });
    // A later start: the session cache the first child filled, the runtime
    // library and its environment new, the load begun at the first press.
    startup = in_a_child([&](std::map<std::string, double>& f) {
      const auto started = Clock::now();
      std::string error;
      auto made = make_engine(rig, "en", &error);
      if (!made) return;
      made->dictating->store(true);
      if (load_as_a_press_does(*made->manager)) f["start_to_ready_ms"] = 1000 * since(started);
    });
    bare = in_a_child([&](std::map<std::string, double>& f) {
      const auto started = Clock::now();
      Ort::Env& env = bare_env();
      put(f, "idle", memory_now());
      auto model = std::make_unique<BareModel>(env, static_cast<int>(speech::parakeet::execution::recogniser_thread_count()));
      f["first_load_in_process_ms"] = 1000 * since(started);
      put(f, "loaded", memory_now());
      model->decode(audio);
      put(f, "decoded", memory_now());
      model.reset();
      ::malloc_trim(0);
      put(f, "unloaded_trimmed", memory_now());
    });
  }
  if (engine.empty() || bare.empty()) {
    state.SkipWithError("a measuring child failed");
    return;
  }
  const double model_mib = static_cast<double>(model_bytes()) / (1024.0 * 1024.0);
  state.counters["model_files_mib"] = model_mib;
  for (auto& [name, value] : engine) state.counters["engine_" + name] = value;
  for (auto& [name, value] : bare) state.counters["bare_" + name] = value;
  for (auto& [name, value] : startup) state.counters["engine_" + name] = value;
  // Goal: loaded <= model files + 25 % + idle.
  state.counters["engine_loaded_over_goal"] =
      engine["loaded_anon_mib"] / (1.25 * model_mib + engine["idle_anon_mib"]);
  state.counters["engine_decoded_over_goal"] =
      engine["decoded_anon_mib"] / (1.25 * model_mib + engine["idle_anon_mib"]);
}
BENCHMARK(BM_FullSizeMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- load ------------------------------------------------------------------------

// Arg 1: press to ready with the session cache warm; arg 2: the first load
// after a download (the cache missed, the optimised files written). Each
// beside the bare sessions' build in the same run ("bare_ms").
void BM_FullSizeLoad(benchmark::State& state) {
  if (!ready(state)) return;
  Rig rig;
  std::string error;
  auto made = make_engine(rig, "en", &error);
  if (!made) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto& m = *made->manager;
  const bool cold = state.range(0) == 2;
  const fs::path cache = rig.paths.data_dir / "cache";
  if (!cold && !load_as_a_press_does(m)) {
    state.SkipWithError("the engine did not load");
    return;
  }
  m.unload_model();
  const int threads = static_cast<int>(speech::parakeet::execution::recogniser_thread_count());
  double engine_seconds = 0, bare_seconds = 0;
  for (auto _ : state) {
    if (cold) fs::remove_all(cache);
    const auto pressed = Clock::now();
    if (!load_as_a_press_does(m)) {
      state.SkipWithError("the engine did not load");
      return;
    }
    const double seconds = since(pressed);
    state.SetIterationTime(seconds);
    engine_seconds += seconds;
    state.PauseTiming();
    m.unload_model();
    const auto start = Clock::now();
    { BareModel bare(bare_env(), threads); }
    bare_seconds += since(start);
    state.ResumeTiming();
  }
  state.counters["bare_ms"] = 1000 * bare_seconds / static_cast<double>(state.iterations());
  state.counters["ratio_to_bare"] = engine_seconds / bare_seconds;
}
BENCHMARK(BM_FullSizeLoad)->Arg(1)->Arg(2)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- the stop's wait ---------------------------------------------------------------

struct Decoding {
  Rig rig;
  std::optional<Engine> engine;
  std::unique_ptr<BareModel> bare;
  std::string error;

  explicit Decoding(const std::string& language) {
    engine = make_engine(rig, language, &error);
    if (!engine) return;
    if (!load_as_a_press_does(*engine->manager)) {
      error = "the engine did not load";
      engine.reset();
      return;
    }
    engine->dictating->store(true);
    bare = std::make_unique<BareModel>(bare_env(), static_cast<int>(speech::parakeet::execution::recogniser_thread_count()));
  }
};

// The engine's request for `at_stop` timed, the bare decode of the same
// audio beside it; `before_stop` runs untimed first (chunks transcribed
// while the person spoke).
void measure_stop(benchmark::State& state, Decoding& d, const std::vector<float>& at_stop,
                  const std::function<void()>& before_stop = {}) {
  auto& m = *d.engine->manager;
  (void)m.transcribe_detailed_request(at_stop, std::nullopt);  // first run of the sessions, untimed
  d.bare->decode(at_stop);
  double engine_seconds = 0, bare_seconds = 0;
  BareDecode bare_result;
  std::size_t words = 0;
  double decode_stage_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (before_stop) before_stop();
    state.ResumeTiming();
    const auto stop = Clock::now();
    auto text = m.transcribe_detailed_request(at_stop, std::nullopt);
    const double seconds = since(stop);
    if (text.is_err()) {
      state.SkipWithError(text.error().c_str());
      return;
    }
    state.SetIterationTime(seconds);
    engine_seconds += seconds;
    state.PauseTiming();
    words = text->segments ? text->segments->size() : 0;
    for (const auto& stage : text->stage_timings)
      if (stage.step == "stt.engine_decode") decode_stage_ms += static_cast<double>(stage.duration_ms);
    const auto start = Clock::now();
    bare_result = d.bare->decode(at_stop);
    bare_seconds += since(start);
    state.ResumeTiming();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = 1000 * bare_seconds / n;
  state.counters["ratio_to_bare"] = engine_seconds / bare_seconds;
  state.counters["audio_s"] = static_cast<double>(at_stop.size()) / RATE;
  state.counters["rtf"] = engine_seconds / n / (static_cast<double>(at_stop.size()) / RATE);
  state.counters["bare_tokens"] = static_cast<double>(bare_result.tokens);
  state.counters["bare_steps"] = static_cast<double>(bare_result.steps);
  state.counters["bare_words"] = static_cast<double>(bare_result.words);
  state.counters["engine_words"] = static_cast<double>(words);
  // The request's recogniser call alone; the rest is the request's own work.
  state.counters["engine_decode_stage_ms"] = decode_stage_ms / n;
}

void BM_FullSizeStopWait(benchmark::State& state) {
  if (!ready(state)) return;
  const auto audio = speech("en-us", ENGLISH, static_cast<std::size_t>(state.range(0)));
  Decoding d("en");
  if (!d.engine) {
    state.SkipWithError(d.error.c_str());
    return;
  }
  measure_stop(state, d, audio);
}
BENCHMARK(BM_FullSizeStopWait)->Arg(5)->Arg(20)->Arg(60)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// 60 s of Spanish cut at its pauses into chunks of at least 8 s: all but the
// last are transcribed before the stop, as the chunked session does while
// the person speaks; the stop waits for the last. "whole_bare_ms" is the
// bare decode of the whole 60 s.
void BM_FullSizeStopWaitChunked(benchmark::State& state) {
  if (!ready(state)) return;
  const auto audio = speech("es", SPANISH, 60);
  std::vector<std::size_t> cuts{0};
  std::size_t quiet = 0;
  for (std::size_t i = 0; i < audio.size(); ++i) {
    quiet = std::fabs(audio[i]) < 0.01f ? quiet + 1 : 0;
    if (quiet == RATE / 4 && i - cuts.back() >= 8 * RATE) cuts.push_back(i);
  }
  cuts.push_back(audio.size());
  std::vector<std::vector<float>> chunks;
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
    chunks.emplace_back(audio.begin() + static_cast<std::ptrdiff_t>(cuts[k]),
                        audio.begin() + static_cast<std::ptrdiff_t>(cuts[k + 1]));
  Decoding d("es");
  if (!d.engine) {
    state.SkipWithError(d.error.c_str());
    return;
  }
  auto& m = *d.engine->manager;
  measure_stop(state, d, chunks.back(), [&] {
    for (std::size_t k = 0; k + 1 < chunks.size(); ++k) (void)m.transcribe_detailed_request(chunks[k], std::nullopt);
  });
  const auto start = Clock::now();
  d.bare->decode(audio);
  state.counters["whole_bare_ms"] = 1000 * since(start);
  state.counters["chunks"] = static_cast<double>(chunks.size());
}
BENCHMARK(BM_FullSizeStopWaitChunked)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- threads ------------------------------------------------------------------------

// The bare decode of 20 s at n threads (0: the count the program chooses),
// with the program's engine at its own count beside it ("engine_rtf").
void BM_FullSizeDecodeThreads(benchmark::State& state) {
  if (!ready(state)) return;
  const auto audio = speech("en-us", ENGLISH, 20);
  const std::size_t chosen = speech::parakeet::execution::recogniser_thread_count();
  const int threads = state.range(0) == 0 ? static_cast<int>(chosen) : static_cast<int>(state.range(0));
  BareModel bare(bare_env(), threads);
  bare.decode(audio);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    bare.decode(audio);
    const double s = since(start);
    state.SetIterationTime(s);
    seconds += s;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["threads"] = threads;
  state.counters["rtf"] = seconds / n / 20.0;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ::sched_getaffinity(0, sizeof allowed, &allowed);
  state.counters["cpus_allowed"] = CPU_COUNT(&allowed);
  state.counters["hardware_concurrency"] = std::thread::hardware_concurrency();
  state.counters["program_threads_here"] = static_cast<double>(chosen);
  state.counters["program_threads_on_2"] = static_cast<double>(speech::parakeet::execution::recogniser_thread_count(2));
  state.counters["program_threads_on_4"] = static_cast<double>(speech::parakeet::execution::recogniser_thread_count(4));
  state.counters["program_threads_on_16"] =
      static_cast<double>(speech::parakeet::execution::recogniser_thread_count(16));
}
BENCHMARK(BM_FullSizeDecodeThreads)
    ->Arg(0)
    ->Arg(2)
    ->Arg(4)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
