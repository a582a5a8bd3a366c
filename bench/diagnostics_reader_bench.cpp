// bench-libs: brindlow_text brindlow_diagnostics brindlow_stores brindlow_settings
// Reading 1,000 stored diagnostics snapshots with full rings (100 runtime
// errors, 50 pipeline profiles of 8 steps, 20 speech-model sessions, a voice
// profile and a machine profile), as listing the voice-feedback log does,
// next to the codec reading the settings record (the figure of
// json_codec_bench) in the same run. Target: the snapshot read at half the
// settings read's MB/s (bytes_per_second) or better.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/json/codec.h"
#include "diagnostics/diagnostics_snapshot.h"
#include "settings/app_settings.h"
#include "settings/defaults.h"

namespace {

using namespace brindlow;

// Builds large diagnostics records in memory, turns each into compact JSON once, and times parsing
// that text back into typed values. The snapshot benchmark gets its input from a shared list
// filled on first use, which in turn calls the record builder once per index, so building and
// serialising stay outside the timed loop. The settings benchmark does the same with one default
// record. Each reports the bytes it parsed, which makes the two comparable although one iteration
// covers a single record in one and the whole list in the other.
constexpr std::size_t SNAPSHOT_COUNT = 1000;

// Fills one record from its index alone, so the same n gives the same content on every run. The
// braced initialisers are positional and must follow the field order of the types they fill.
diagnostics::RuntimeDiagnostics bench_snapshot(std::uint64_t n) {
  diagnostics::RuntimeDiagnostics d;
  // Set first because the times below derive from it. Records lie 1 ms apart: n = 5 gives
  // 1'765'000'000'005.
  d.captured_at_ms = 1'765'000'000'000 + n;
  d.app_version = "0.7.36";
  d.lifecycle_state = observability::TranscriptionLifecycleState::Completed;
  d.last_lifecycle_event = {observability::TranscriptionLifecycleState::Completed, n, "transcribe", "pasted", true, d.captured_at_ms};
  // Bounded by the runtime's own limit, so the ring stays full if that limit changes. Subtracting
  // i puts the newest entry first.
  for (std::uint64_t i = 0; i < observability::RuntimeObservabilityState::MAX_RECENT_ERRORS; ++i) {
    d.recent_errors.push_back({"PASTE_FAILED", observability::RuntimeErrorStage::Paste,
                               "Failed to paste transcription: the focused window refused the keys", true, n + i,
                               "USB microphone", "parakeet-tdt-0.6b-v3", d.captured_at_ms - i});
  }
  d.selected_model = "parakeet-tdt-0.6b-v3";
  d.loaded_model_id = d.selected_model;
  d.model_loaded = true;
  d.paste_method = "CtrlV";
  d.clipboard_handling = "DontModify";
  d.selected_language = "auto";
  d.selected_microphone = "Built-in Microphone";
  d.input_energy_ema = 0.0421f;
  d.input_peak_energy = 0.61f;
  d.input_level_state = observability::AudioInputLevelState::Healthy;
  d.current_app_context = context::AppTranscriptionContext{"code", "main.rs", context::AppContextCategory::Code, context::CodeLanguage::Rust, n};
  d.adaptive_voice_profile_enabled = true;
  text::vocabulary::VoiceProfile profile;
  profile.sessions_count = 12;
  profile.preferred_terms = {"Kubernetes", "gRPC", "PostgreSQL"};
  for (const char* key : {"parakeet:en", "parakeet:de", "whisper:fr"}) {
    profile.segments[key] = text::vocabulary::VoiceProfileSegment{7, 150.25f, 420.0f, {"gRPC", "Kafka"}, d.captured_at_ms};
  }
  d.adaptive_voice_profile = profile;
  d.active_voice_runtime_adjustment = text::vocabulary::VoiceRuntimeAdjustment{12, 300, -2, "fast speaker"};
  for (std::uint64_t i = 0; i < observability::RuntimeObservabilityState::MAX_RECENT_PIPELINE_PROFILES; ++i) {
    observability::PipelineProfileEvent p{"transcribe", d.captured_at_ms - i, "chunked", "parakeet-tdt-0.6b-v3", "Parakeet V3", 4000,
                           120, 2310, true, std::nullopt, {}};
    // Eight steps in each profile make 400 step objects per snapshot with a ring of 50.
    for (const char* step : {"stop_recording", "transcribe_primary", "chunk_finalize_and_assemble", "post_process",
                             "voice_profile_update", "history_enqueue_ready", "paste_dispatch_wait", "paste_execute"}) {
      p.steps.push_back({step, "ok", 12, 100, 112});
    }
    d.recent_pipeline_profiles.push_back(std::move(p));
  }
  for (std::uint64_t i = 0; i < diagnostics::MAX_RECENT_PARAKEET_SESSIONS; ++i) {
    observability::ParakeetSessionDiagnostics s;
    // The factor 100 keeps ids distinct across snapshots while the ring holds at most 100
    // sessions: n = 3 with 20 sessions gives 300 to 319, and n = 4 starts at 400.
    s.session_id = n * 100 + i;
    s.operation_id = n;
    s.binding_id = "transcribe";
    s.model_id = "parakeet-tdt-0.6b-v3";
    s.provider = "cpu";
    s.selected_language = "en";
    s.recording_mode = "toggle";
    s.counters.total_chunks = 9;
    s.counters.output_words = 120;
    s.duration_secs = 31.25f;
    s.audio_to_word_ratio = 0.26f;
    s.quality_risk_score = 0.35f;
    s.assembled_preview = "the quick brown fox jumps over the lazy dog";
    s.last_updated_ms = d.captured_at_ms;
    d.parakeet_diagnostics.recent_sessions.push_back(s);
  }
  // Copies the last session pushed, so it must follow the loop and needs a limit above zero;
  // back() on an empty list is undefined.
  d.parakeet_diagnostics.active_session = d.parakeet_diagnostics.recent_sessions.back();
  settings::AdaptiveMachineProfile machine;
  machine.cpu_brand = "Test CPU";
  machine.logical_cores = 16;
  machine.total_memory_gb = 32;
  machine.recommended_model_id = "parakeet-tdt-0.6b-v3";
  d.adaptive_machine_profile = machine;
  return d;
}

const std::vector<std::string>& snapshot_texts() {
  // The static is initialised on the first call only, and later calls, including repeated runs of
  // the benchmark, get the same strings by reference.
  static const std::vector<std::string> TEXTS = [] {
    std::vector<std::string> out;
    for (std::uint64_t n = 0; n < SNAPSHOT_COUNT; ++n) out.push_back(json::to_compact(bench_snapshot(n)));
    return out;
  }();
  return TEXTS;
}

void BM_settings_read_text(benchmark::State& state) {
  // Static because the library may call this function several times while it settles on an
  // iteration count.
  static const std::string TEXT = json::to_compact(settings::get_default_settings());
  for (auto _ : state) {
    auto r = json::from_text<settings::AppSettings>(TEXT);
    if (r.is_err()) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TEXT.size()));
  state.counters["record_bytes"] = static_cast<double>(TEXT.size());
}
BENCHMARK(BM_settings_read_text)->MinTime(1.0);

void BM_snapshots_read_text(benchmark::State& state) {
  // Fetched before the loop so that a first call's building cost is not timed.
  const auto& texts = snapshot_texts();
  std::size_t bytes = 0;
  for (const auto& t : texts) bytes += t.size();
  for (auto _ : state) {
    for (const auto& t : texts) {
      auto r = json::from_text<diagnostics::RuntimeDiagnostics>(t);
      if (r.is_err()) state.SkipWithError(r.error().c_str());
      benchmark::DoNotOptimize(r);
    }
  }
  // One iteration parses every text, hence iterations times the sum of all sizes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  // The mean size in whole bytes, since the division is done on integers before the cast.
  state.counters["snapshot_bytes"] = static_cast<double>(bytes / texts.size());
}
BENCHMARK(BM_snapshots_read_text)->MinTime(1.0)->Unit(benchmark::kMillisecond);

}  // namespace
