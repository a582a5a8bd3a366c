// bench-libs: brindlow_settings
// Reading and writing a settings-sized record (about 10 KB of compact JSON)
// through the strict codec, next to nlohmann's own parse of the same text.
// Target: text reading at 100 MB/s or more, within 2x of nlohmann's parse.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/json/json.h"
#include "settings/audio.h"
#include "settings/logging.h"
#include "settings/mod.h"
#include "settings/recording.h"
#include "settings/shortcuts.h"
#include "settings/ui.h"

namespace {

using namespace brindlow;
using namespace brindlow::settings;

// The initialisers supply the scalar settings of the sample record, and sample() fills the
// bindings and the lists. Of the optional strings only the microphone is set, so the record holds
// both present and absent values.
struct BenchSettings {
  std::uint32_t settings_version = 2;
  BindingsMap bindings;
  bool push_to_talk = false;
  bool audio_feedback = true;
  // Differs from the 1.0 given in json_record(): this value is the one sample() writes out, the
  // other belongs to the key's entry in the record table.
  float audio_feedback_volume = 0.8f;
  SoundTheme sound_theme = SoundTheme::Marimba;
  std::string selected_model = "parakeet-tdt-0.6b-v3-multilingual";
  TranscriptionEngineMode transcription_engine_mode = TranscriptionEngineMode::GroqCloud;
  std::map<std::string, std::string> cloud_transcription_api_keys = {{"groq", ""}};
  std::vector<std::uint64_t> speaking_rate_pauses;
  RecordingMode recording_mode = RecordingMode::Toggle;
  std::optional<std::string> selected_microphone = "MacBook Pro Microphone";
  std::optional<std::string> selected_output_device;
  OverlayPosition overlay_position = OverlayPosition::Bottom;
  LogLevel log_level = LogLevel::Info;
  std::vector<std::string> custom_words;
  ModelUnloadTimeout model_unload_timeout = ModelUnloadTimeout::Min5;
  double word_correction_threshold = 0.18;
  RecordingRetentionPeriod recording_retention_period = RecordingRetentionPeriod::Weeks2;
  PasteMethod paste_method = PasteMethod::CtrlV;
  ClipboardHandling clipboard_handling = ClipboardHandling::DontModify;
  AutoSubmitKey auto_submit_key = AutoSubmitKey::Enter;
  KeyboardImplementation keyboard_implementation = KeyboardImplementation::NativeKeyboard;
  std::uint64_t paste_delay_ms = 60;
  TypingTool typing_tool = TypingTool::Auto;
  std::optional<std::string> external_script_path;
  VoiceSnippets voice_snippets;
  bool show_tray_icon = true;

  // Ties each JSON key to its member by pointer. Every data member has an entry here, in the order
  // of declaration; a new member needs one too, or the table does not cover it.
  static const json::Record<BenchSettings>& json_record() {
    using S = BenchSettings;
    // A function-local static, built on the first call and shared afterwards, so the table is not
    // rebuilt for each record read or written.
    static const json::Record<S> R("BenchSettings", {
        json::defaulted("settings_version", &S::settings_version),
        json::required("bindings", &S::bindings),
        json::required("push_to_talk", &S::push_to_talk),
        json::required("audio_feedback", &S::audio_feedback),
        json::defaulted("audio_feedback_volume", &S::audio_feedback_volume, 1.0f),
        json::defaulted("sound_theme", &S::sound_theme),
        json::defaulted("selected_model", &S::selected_model),
        json::defaulted("transcription_engine_mode", &S::transcription_engine_mode),
        json::defaulted("cloud_transcription_api_keys", &S::cloud_transcription_api_keys),
        json::defaulted("speaking_rate_pauses", &S::speaking_rate_pauses),
        json::defaulted("recording_mode", &S::recording_mode),
        json::defaulted("selected_microphone", &S::selected_microphone),
        json::defaulted("selected_output_device", &S::selected_output_device),
        json::defaulted("overlay_position", &S::overlay_position),
        json::defaulted("log_level", &S::log_level),
        json::defaulted("custom_words", &S::custom_words),
        json::defaulted("model_unload_timeout", &S::model_unload_timeout),
        json::defaulted("word_correction_threshold", &S::word_correction_threshold, 0.18),
        json::defaulted("recording_retention_period", &S::recording_retention_period),
        json::defaulted("paste_method", &S::paste_method),
        json::defaulted("clipboard_handling", &S::clipboard_handling),
        json::defaulted("auto_submit_key", &S::auto_submit_key),
        json::defaulted("keyboard_implementation", &S::keyboard_implementation),
        json::defaulted("paste_delay_ms", &S::paste_delay_ms, 60u),
        json::defaulted("typing_tool", &S::typing_tool),
        json::optional("external_script_path", &S::external_script_path),
        json::defaulted("voice_snippets", &S::voice_snippets),
        json::defaulted("show_tray_icon", &S::show_tray_icon, true),
    });
    return R;
  }
};

// Holds nothing random or time-based, so repeated runs measure the same record. The lists give it
// most of its sample-specific bulk: 40 numbers, 80 words and 50 snippets.
BenchSettings sample() {
  BenchSettings s;
  s.bindings = default_bindings();
  // Gives 120, 137 and so on up to 120 + 39 * 17 = 783, short integers of three digits.
  for (std::uint64_t i = 0; i < 40; ++i) s.speaking_rate_pauses.push_back(120 + i * 17);
  for (int i = 0; i < 80; ++i) s.custom_words.push_back("vocabulary_word_" + std::to_string(i));
  for (int i = 0; i < 50; ++i) {
    // The literal is too large for a 32-bit int, so the sum is done in a wider type; the names run
    // from snip_1700000000000 to snip_1700000000049. The newline and the quotes in the snippet
    // body must be escaped in JSON, and the accented letter adds non-ASCII text, so the strings
    // are not all plain copying.
    s.voice_snippets.push_back({"snip_" + std::to_string(1700000000000 + i), "signature " + std::to_string(i),
                                "Best regards,\nA. Person \"quoted\" \u00e9"});
  }
  return s;
}

// Serialised once and kept until the program ends, so the reading benchmarks can hold a reference
// and all work on identical bytes.
const std::string& compact() {
  static const std::string TEXT = json::to_compact(sample());
  return TEXT;
}

// Times the whole way from text to a filled BenchSettings. The result is destroyed inside the
// loop, so freeing its strings and lists counts as well.
void BM_codec_read_text(benchmark::State& state) {
  const std::string& text = compact();
  for (auto _ : state) {
    auto r = json::from_text<BenchSettings>(text);
    // SkipWithError does not leave the loop body by itself: the rest of this pass still runs, then
    // the loop ends and the run is reported as an error.
    if (r.is_err()) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  // Bytes per pass times passes gives the MB/s figure. For a 10,000-byte text and 2,000 passes
  // that is 20,000,000 bytes, which the library divides by the elapsed time.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["record_bytes"] = static_cast<double>(text.size());
}
// No iteration count is set, so the library picks one that runs long enough; the byte totals
// therefore have to be worked out after the loop.
BENCHMARK(BM_codec_read_text);

// The baseline for BM_codec_read_text: the same text, but parsed into a generic JSON tree with no
// typed struct filled. With equal bytes per pass, the two rates compare directly.
void BM_nlohmann_parse_text(benchmark::State& state) {
  const std::string& text = compact();
  for (auto _ : state) {
    auto v = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_nlohmann_parse_text);

void BM_codec_read_value(benchmark::State& state) {
  const std::string& text = compact();
  // Parsed before the loop, so only the step from JSON tree to struct is timed.
  const auto value = nlohmann::json::parse(text);
  for (auto _ : state) {
    auto r = json::from_value<BenchSettings>(value);
    benchmark::DoNotOptimize(r);
  }
  // No text is read in the loop; the compact size is used so that this rate is on the same scale
  // as the two text readers.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_codec_read_value);

// The struct is built once outside the loop, and the bytes are summed from the texts really
// produced, so the rate is one of output written.
void BM_codec_write_compact(benchmark::State& state) {
  const BenchSettings s = sample();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = json::to_compact(s);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_codec_write_compact);

// Indented output is longer than compact output for the same record, so compare the time per pass
// with BM_codec_write_compact, not the MB/s.
void BM_codec_write_pretty(benchmark::State& state) {
  const BenchSettings s = sample();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = json::to_pretty(s);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_codec_write_pretty);

void BM_codec_canonical_of_value(benchmark::State& state) {
  // Converting the struct to a JSON tree happens once, outside the loop, leaving only the making
  // of the canonical text in the measured time.
  const auto value = json::to_value(sample());
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = json::canonical_text(value);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_codec_canonical_of_value);

}  // namespace
