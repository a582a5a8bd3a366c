// bench-libs: brindlow_text brindlow_commands
// The user's replacement dictionary at scale: importing 5,000 entries
// (targets: under 2 s), one dictation's dictionary stage over 224 words with
// 5,000 entries (under 5 ms), one manual addition and the start-up read of
// the 5,000-entry file. Each is timed beside a same-run reference:
//   - the import beside one save of the same 5,000-entry file, its floor;
//   - the stage beside the stage with an empty user dictionary (the
//     built-in vocabulary alone);
//   - the addition and the start-up beside the same save.
// "ratio_to_read" is the body's time over the reference's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/learning/dictionary.h"
#include "common/store_file.h"
#include "text/post_processing_rules.h"
#include "text/replacement_dictionary.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using brindlow::text::DictionaryEntry;
using brindlow::text::DictionaryManager;

constexpr std::size_t ENTRIES = 5000;

// Distinct made-up terms ("zqa0", "zqb17" ...) that a dictation never holds,
// so the stage measures the search, plus the few real ones it does hold.
std::vector<DictionaryEntry> entries() {
  std::vector<DictionaryEntry> out;
  out.reserve(ENTRIES);
  for (std::size_t i = 0; i < ENTRIES; ++i) {
    out.push_back({"zq" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i) + " term",
                   "Term" + std::to_string(i)});
  }
  out[10] = {"cube ernest", "Kubernetes"};
  out[2500] = {"post gress", "Postgres"};
  out[4990] = {"teh", "the"};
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

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One save of the whole file, as the import's last step does.
double save_reference(const fs::path& folder, const std::string& text) {
  const auto start = std::chrono::steady_clock::now();
  if (brindlow::replace_store_file(folder / "reference.json", text).is_err()) std::abort();
  return seconds_since(start);
}

std::string file_text() {
  return brindlow::text::dictionary_entries_text(entries());
}

void BM_Import5000Entries(benchmark::State& state) {
  const fs::path folder = brindlow::bench::make_scratch_dir("dictionary-import");
  const std::string json = file_text();
  auto dictionary = DictionaryManager::create(folder);
  brindlow::bench::measure_beside_reference(
      state,
      [&] {
        if (brindlow::commands::learning::import_dictionary(*dictionary, json, true).is_err()) std::abort();
      },
      [&] { return save_reference(folder, json); });
  if (dictionary->entries().size() != ENTRIES) state.SkipWithError("the import lost entries");
  fs::remove_all(folder);
}
BENCHMARK(BM_Import5000Entries)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StageWith5000Entries(benchmark::State& state) {
  const fs::path folder = brindlow::bench::make_scratch_dir("dictionary-stage");
  auto dictionary = DictionaryManager::create(folder);
  if (dictionary->add_all(entries(), true, 2).is_err()) std::abort();
  const std::string text = dictation_224_words();
  const std::string expected_start = "so we moved the Kubernetes cluster";
  if (brindlow::text::post_processing::apply_dictionary(text, dictionary.get()).rfind(expected_start, 0) != 0) std::abort();
  brindlow::bench::measure_beside_reference(
      state, [&] { benchmark::DoNotOptimize(brindlow::text::post_processing::apply_dictionary(text, dictionary.get())); },
      [&] {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(brindlow::text::post_processing::apply_dictionary(text, nullptr));
        return seconds_since(start);
      });
  fs::remove_all(folder);
}
BENCHMARK(BM_StageWith5000Entries)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_OneAdditionTo5000Entries(benchmark::State& state) {
  const fs::path folder = brindlow::bench::make_scratch_dir("dictionary-add");
  auto dictionary = DictionaryManager::create(folder);
  if (dictionary->add_all(entries(), true, 2).is_err()) std::abort();
  const std::string json = file_text();
  std::size_t n = 0;
  brindlow::bench::measure_beside_reference(
      state,
      [&] {
        const std::string from = "added term " + std::to_string(n++);
        if (dictionary->add_with_min_chars(from, "Added", 2).is_err()) std::abort();
      },
      [&] { return save_reference(folder, json); });
  fs::remove_all(folder);
}
BENCHMARK(BM_OneAdditionTo5000Entries)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartUpWith5000Entries(benchmark::State& state) {
  const fs::path folder = brindlow::bench::make_scratch_dir("dictionary-start");
  const std::string json = file_text();
  if (brindlow::replace_store_file(folder / brindlow::text::DICTIONARY_FILE, json).is_err()) std::abort();
  brindlow::bench::measure_beside_reference(
      state,
      [&] {
        auto dictionary = DictionaryManager::create(folder);
        if (dictionary->entries().size() != ENTRIES) std::abort();
      },
      [&] { return save_reference(folder, json); });
  fs::remove_all(folder);
}
BENCHMARK(BM_StartUpWith5000Entries)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
