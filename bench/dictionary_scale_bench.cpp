// bench-libs: brindlow_text brindlow_commands
// The replacement dictionary at the sizes of a professional vocabulary,
// each timed beside the same-run cost of one dictation's rule stages
// (fillers, punctuation, dictionary) over 224 words with an empty user
// dictionary. Targets: 5,000 entries add under 5 ms to a dictation and
// under 100 ms to the start; 50,000 entries under 1 s to the start.
//   - "Dictation": the rule stages with the dictionary; "added_ms" is its
//     time minus the reference's, per dictation.
//   - "StartUp": from DictionaryManager::create to the first snapshot a
//     dictation can use (the file read, every entry and the search built);
//     "create_ms" is what create itself holds its caller.
//   - "Import": the import command over the same file's text.
// "ratio_to_dictation" is the body's time over the reference's; the
// "_ms" counters are per iteration, "_cpu_ms" the CPU time of all threads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <time.h>
#include <string>
#include <vector>

#include "commands/learning/dictionary.h"
#include "common/store_file.h"
#include "text/post_processing_rules.h"
#include "text/replacement_dictionary.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
namespace rules = brindlow::text::post_processing;
using brindlow::text::DictionaryEntry;
using brindlow::text::DictionaryManager;
using Clock = std::chrono::steady_clock;

// Terms shaped like a vocabulary's: one to three words of five to twelve
// letters, most of which a dictation never holds, plus the few it does.
std::vector<DictionaryEntry> entries(std::size_t count) {
  std::vector<DictionaryEntry> out;
  out.reserve(count);
  std::uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  auto word = [&] {
    std::string w;
    for (std::uint32_t n = 5 + next() % 8; n > 0; --n) w.push_back(static_cast<char>('a' + next() % 26));
    return w;
  };
  for (std::size_t i = 0; i < count; ++i) {
    std::string from = word();
    for (std::uint32_t n = next() % 3; n > 0; --n) from += " " + word();
    out.push_back({std::move(from), "Term" + std::to_string(i)});
  }
  out[10] = {"cube ernest", "Kubernetes"};
  out[count / 2] = {"post gress", "Postgres"};
  out[count - 10] = {"teh", "the"};
  return out;
}

std::string dictation_224_words() {
  const std::string sentence =
      "so we moved the cube ernest cluster to the new post gress database and teh migration went fine "
      "after we checked every table twice with the whole team ";  // 28 words
  std::string text;
  for (int i = 0; i < 8; ++i) text += sentence;
  return text;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The CPU time of every thread of the process: the start's read runs on a
// thread of its own, and on a loaded machine the wall time of a short body
// is mostly waiting for a core.
double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The rule stages of one dictation, with `dictionary` or none.
std::string rule_stages(const std::string& text, const DictionaryManager* dictionary) {
  const std::string without_fillers = rules::remove_fillers(text);
  const std::string punctuated = rules::repair_punctuation(without_fillers, std::nullopt, {});
  return rules::apply_dictionary(punctuated, dictionary);
}

double dictation_reference(const std::string& text) {
  const auto start = Clock::now();
  benchmark::DoNotOptimize(rule_stages(text, nullptr));
  return seconds_since(start);
}

// As measure_beside_reference, with the per-iteration times beside the ratio.
template <class Body, class Reference>
void measure(benchmark::State& state, Body body, Reference reference) {
  double body_seconds = 0;
  double reference_seconds = 0;
  double body_cpu = 0;
  double reference_cpu = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpu_start = process_cpu_seconds();
    body();
    const double elapsed = seconds_since(start);
    body_cpu += process_cpu_seconds() - cpu_start;
    state.SetIterationTime(elapsed);
    body_seconds += elapsed;
    state.PauseTiming();
    const double reference_cpu_start = process_cpu_seconds();
    reference_seconds += reference();
    reference_cpu += process_cpu_seconds() - reference_cpu_start;
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ratio_to_dictation"] = reference_seconds > 0 ? body_seconds / reference_seconds : 0;
  state.counters["body_ms"] = body_seconds / n * 1000;
  state.counters["dictation_ms"] = reference_seconds / n * 1000;
  state.counters["added_ms"] = (body_seconds - reference_seconds) / n * 1000;
  state.counters["body_cpu_ms"] = body_cpu / n * 1000;
  state.counters["dictation_cpu_ms"] = reference_cpu / n * 1000;
}

void BM_Dictation(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const fs::path folder = brindlow::bench::make_scratch_dir("dictionary-dictation");
  auto dictionary = DictionaryManager::create(folder);
  if (dictionary->add_all(entries(count), true, 2).is_err()) std::abort();
  const std::string text = dictation_224_words();
  if (rule_stages(text, dictionary.get()).find("Kubernetes cluster to the new Postgres") == std::string::npos) {
    std::abort();
  }
  measure(state, [&] { benchmark::DoNotOptimize(rule_stages(text, dictionary.get())); },
          [&] { return dictation_reference(text); });
  fs::remove_all(folder);
}
BENCHMARK(BM_Dictation)->Arg(5000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartUp(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const fs::path folder = brindlow::bench::make_scratch_dir("dictionary-start");
  const std::string json = brindlow::text::dictionary_entries_text(entries(count));
  if (brindlow::replace_store_file(folder / brindlow::text::DICTIONARY_FILE, json).is_err()) std::abort();
  const std::string text = dictation_224_words();
  double create_seconds = 0;
  measure(
      state,
      [&] {
        const auto start = Clock::now();
        auto dictionary = DictionaryManager::create(folder);
        create_seconds += seconds_since(start);
        if (dictionary->compiled_entries()->size() != count) std::abort();
      },
      [&] { return dictation_reference(text); });
  state.counters["create_ms"] = create_seconds / static_cast<double>(state.iterations()) * 1000;
  fs::remove_all(folder);
}
BENCHMARK(BM_StartUp)->Arg(5000)->Arg(50000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const fs::path folder = brindlow::bench::make_scratch_dir("dictionary-import");
  const std::string json = brindlow::text::dictionary_entries_text(entries(count));
  auto dictionary = DictionaryManager::create(folder);
  const std::string text = dictation_224_words();
  measure(
      state, [&] { if (brindlow::commands::learning::import_dictionary(*dictionary, json, true).is_err()) std::abort(); },
      [&] { return dictation_reference(text); });
  if (dictionary->entries().size() != count) state.SkipWithError("the import lost entries");
  fs::remove_all(folder);
}
BENCHMARK(BM_Import)->Arg(5000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
