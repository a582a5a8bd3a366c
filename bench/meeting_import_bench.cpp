// bench-libs: brindlow_commands brindlow_speech brindlow_stores brindlow_shell
// Two figures of the meeting import.
//
// 1. A 60 s WAV imported as a meeting over the stand-in models: the real
//    TranscriptionManager over the stand-in recogniser and the real
//    diariser over the stand-in Sortformer (its file already provided, so
//    the digest check of the stored copy is part of the import). The two
//    model runs are timed inside the import; the rest (path check, WAV
//    decoding, copies, verification, speaker assignment, the meeting rows)
//    is the import's own cost. own_per_models is that cost over the two
//    model runs in the same run; target < 0.05.
// 2. verify_sortformer_model_file on a 120 MB file beside `sha256sum` of the
//    same file in the same run; target file_per_sha256sum <= 1.5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/meetings/import.h"
#include "speech/diarization_model.h"
#include "stores/meetings.h"
#include "speech/model.h"
#include "speech/model_download.h"
#include "speech/transcription.h"
#include "speech/parakeet/ort_runtime.h"
#include "shell/fake/fake_shell.h"
#include "support/build_paths.h"
#include "support/scratch.h"
#include "support/standin_speech_model.h"

namespace {

namespace fs = std::filesystem;
using namespace brindlow;
using SteadyClock = std::chrono::steady_clock;

using bench::NoModelSettings;
constexpr const char* MODEL_ID = bench::STANDIN_MODEL_ID;


void put(std::string& out, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// 60 s for the stand-in recogniser: every 1,024-sample frame carries the
// scores of one token (the words "hello" and "world" in turn, with blanks
// between), scaled to stay in a float WAV's usual range.
void write_sixty_second_wav(const fs::path& path) {
  const std::size_t frames = 60 * 16000 / 1024;
  std::vector<float> audio(frames * 1024, 0.0f);
  for (std::size_t f = 0; f < frames; ++f) {
    float* s = audio.data() + f * 1024;
    for (int i = 0; i < 21; ++i) s[i] = -0.5f;
    const std::size_t token = f % 3 == 2 ? 15 : (f % 6 < 3 ? 0 : 2);
    s[token] = 0.5f;
    s[16 + 1] = 0.5f;
  }
  std::string data(audio.size() * 4, '\0');
  std::memcpy(data.data(), audio.data(), data.size());
  std::string out = "RIFF";
  put(out, static_cast<std::uint32_t>(36 + data.size()), 4);
  out += "WAVEfmt ";
  put(out, 16, 4);
  put(out, 3, 2);
  put(out, 1, 2);
  put(out, 16000, 4);
  put(out, 64000, 4);
  put(out, 4, 2);
  put(out, 32, 2);
  out += "data";
  put(out, static_cast<std::uint32_t>(data.size()), 4);
  std::ofstream(path, std::ios::binary) << out << data;
}


void BM_ImportSixtySecondMeeting(benchmark::State& state) {
  if (!bench::speech_runtime_ready(state)) return;
  const fs::path root = bench::make_scratch_dir("meeting-import-bench");
  const AppPaths paths = AppPaths::under_root(root, root / "res");
  bench::install_standin_speech_model(paths);
  const fs::path standins = fs::path(BRINDLOW_TEST_MODELS_DIR);
  const fs::path diariser = speech::sortformer_model_path(paths.data_dir);
  fs::copy_file(standins / "sortformer" / "diar_sortformer_4spk_v2.onnx", diariser);
  const fs::path wav = root / "Sixty seconds.wav";
  write_sixty_second_wav(wav);

  auto model = speech::ModelManager::create({paths, std::make_shared<NoModelSettings>(), "https://assets.test"});
  auto meetings = stores::MeetingManager::create({paths.data_dir});
  if (model.is_err() || meetings.is_err()) {
    state.SkipWithError("managers could not be created");
    return;
  }
  auto shell = std::make_shared<shell::fake::FakeShell>();
  shell->set_run_main_tasks_immediately(true);
  shell::WindowOptions main;
  main.label = "main";
  (void)shell->create_window(main);
  speech::TranscriptionManagerDeps deps;
  deps.app = brindlow::shell::AppHandle(shell);
  deps.model_manager = *model;
  deps.read_settings = [] {
    speech::TranscriptionSettings s;
    s.local_engine = true;
    s.selected_model = MODEL_ID;
    return s;
  };
  deps.data_dir = paths.data_dir;
  deps.is_recording = [] { return false; };
  auto transcription = speech::TranscriptionManager::create(std::move(deps));
  if (transcription.is_err() || (*transcription)->load_model(MODEL_ID).is_err()) {
    state.SkipWithError("stand-in recogniser did not load");
    return;
  }

  double model_seconds = 0, total_seconds = 0;
  commands::meetings::MeetingImportContext context;
  context.meetings = *meetings;
  context.transcribe = [t = *transcription, &model_seconds](std::vector<float> samples) {
    const auto start = SteadyClock::now();
    auto out = t->transcribe_detailed_request(std::move(samples), std::nullopt);
    model_seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
    return out;
  };
  context.diarize = [&model_seconds](const fs::path& path, std::vector<float> samples) {
    const auto start = SteadyClock::now();
    auto out = commands::meetings::run_sortformer(path, std::move(samples));
    model_seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
    return out;
  };
  context.data_dir = paths.data_dir;
  auto digest = speech::sha256_file_hex(diariser);
  context.model_source.sha256 = digest.is_ok() ? *digest : "";
  context.model_source.url = "https://hub.invalid/never-used";
  context.runtime = std::make_shared<AsyncRuntime>(AsyncRuntime::Options{2, 2});

  std::size_t segments = 0;
  for (auto _ : state) {
    const auto start = SteadyClock::now();
    auto meeting = commands::meetings::transcribe_audio_to_meeting(context, wav.string());
    total_seconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
    if (meeting.is_err()) {
      state.SkipWithError(meeting.error().c_str());
      break;
    }
    segments = meeting->segments.size();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["model_runs_ms"] = model_seconds / n * 1e3;
  state.counters["own_ms"] = (total_seconds - model_seconds) / n * 1e3;
  state.counters["own_per_models"] = model_seconds > 0 ? (total_seconds - model_seconds) / model_seconds : 0;
  state.counters["segments"] = static_cast<double>(segments);
  context.runtime->shutdown();
  (*transcription)->unload_model();
  std::error_code ignored;
  fs::remove_all(root, ignored);
}
BENCHMARK(BM_ImportSixtySecondMeeting)->Unit(benchmark::kMillisecond)->Iterations(5);

// One 120 MB file of random bytes shared by the two measurements.
const fs::path& big_model_file() {
  static const fs::path path = [] {
    const fs::path root = bench::make_scratch_dir("diarization-verify-bench");
    const fs::path file = root / "diar_sortformer_4spk_v2.onnx";
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> block(1 << 17);
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 120; ++i) {
      for (auto& v : block) v = random();
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
    return file;
  }();
  return path;
}

double sha256sum_seconds = 0;
double verify_seconds = 0;

void BM_Sha256sumOf120MB(benchmark::State& state) {
  const std::string command = "/usr/bin/sha256sum '" + big_model_file().string() + "' > /dev/null";
  double total = 0;
  for (auto _ : state) {
    const auto start = SteadyClock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
    total += std::chrono::duration<double>(SteadyClock::now() - start).count();
  }
  sha256sum_seconds = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Sha256sumOf120MB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_VerifySortformerModelFile120MB(benchmark::State& state) {
  const auto expected = speech::sha256_file_hex(big_model_file());
  double total = 0;
  for (auto _ : state) {
    const auto start = SteadyClock::now();
    auto checked = speech::verify_sortformer_model_file(big_model_file(), expected.is_ok() ? *expected : "");
    total += std::chrono::duration<double>(SteadyClock::now() - start).count();
    if (checked.is_err()) state.SkipWithError(checked.error().c_str());
  }
  verify_seconds = total / static_cast<double>(state.iterations());
  if (sha256sum_seconds > 0) state.counters["file_per_sha256sum"] = verify_seconds / sha256sum_seconds;
  std::error_code ignored;
  fs::remove_all(big_model_file().parent_path(), ignored);
}
BENCHMARK(BM_VerifySortformerModelFile120MB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
