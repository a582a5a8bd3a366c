// bench-libs: brindlow_dictation brindlow_test_support
// The post-processing pipeline's own cost on a 300-character dictation (rule
// stages, mode choice, prompt composition, telemetry and profile steps;
// target: under 1 ms beside the request), measured next to the plain
// chat-completion request to a stand-in provider that answers at once. The
// pipeline with the standard prompt step minus the request alone is the
// pipeline's share; the rules-only run shows it without any request.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "dictation/post_processing.h"
#include "llm/llm_client.h"
#include "text/post_processing_prompts.h"
#include "shell/fake/fake_shell.h"
#include "support/llm_stand_in.h"

namespace {

using brindlow::dictation::post_processing::PipelineDeps;
using brindlow::dictation::post_processing::process_transcription_text;

std::string dictation_300() {
  std::string text;
  const std::string sentence = "um so we need to send the api report to the sales team before friday and ";
  while (text.size() < 300) text += sentence;
  text.resize(300);
  return text;
}

struct PipelineSetup {
  PipelineSetup() {
    provider.id = "custom";
    provider.label = "Custom";
    provider.base_url = stand_in.base_url();
    settings.post_process_providers = {provider};
    settings.post_process_provider_id = "custom";
    settings.post_process_models = {{"custom", "stand-in-small"}};
    settings.post_process_api_keys = {{"custom", "sk-test"}};
    settings.post_process_prompts = {{"p1", "Clean", "Clean up the dictation: ${output}"}};
    settings.post_process_selected_prompt_id = "p1";
    settings.selected_language = "en";
    deps.read_settings = [this] { return settings; };
    deps.update_settings = [this](const std::function<void(brindlow::settings::AppSettings&)>& change) {
      change(settings);
      return settings;
    };
    input.transcription = dictation_300();
    input.samples = samples;
    fresh_profile();
  }
  void fresh_profile() {
    input.profiler = std::make_shared<brindlow::observability::SharedPipelineProfiler>(
        brindlow::observability::PipelineProfiler(brindlow::Clock::real(), "transcribe", "single-shot"));
  }
  brindlow::testing::LlmStandIn stand_in{brindlow::testing::StandInCredential::Bearer, "sk-test"};
  brindlow::settings::PostProcessProvider provider;
  brindlow::settings::AppSettings settings;
  PipelineDeps deps;
  std::vector<float> samples = std::vector<float>(16000 * 4, 0.1f);
  brindlow::text::PostProcessingInput input;
  brindlow::shell::AppHandle app{std::make_shared<brindlow::shell::fake::FakeShell>()};
};

void BM_ChatRequestAlone(benchmark::State& state) {
  PipelineSetup setup;
  // The same request the pipeline sends: its system prompt and the text as
  // the rule stages leave it.
  namespace prompts = brindlow::text::post_processing;
  const std::optional<std::string> system = prompts::compose_standard_system_prompt_for_model(
      "Clean up the dictation:", {prompts::FIDELITY_FIRST_RULES}, "stand-in-small");
  const std::string text = dictation_300();
  for (auto _ : state) {
    auto outcome = brindlow::llm::send_chat_completion_with_schema(setup.provider, "sk-test", "stand-in-small",
                                                                   system, text, std::nullopt);
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_ChatRequestAlone)->Unit(benchmark::kMicrosecond);

void run_pipeline(benchmark::State& state, bool post_process) {
  PipelineSetup setup;
  setup.input.post_process = post_process;
  for (auto _ : state) {
    // One profile per dictation, as the stop of a dictation makes it.
    state.PauseTiming();
    setup.fresh_profile();
    state.ResumeTiming();
    auto out = process_transcription_text(setup.app, setup.input, setup.deps);
    benchmark::DoNotOptimize(out);
  }
}

void BM_PipelineWithStandardPrompt(benchmark::State& state) { run_pipeline(state, true); }
BENCHMARK(BM_PipelineWithStandardPrompt)->Unit(benchmark::kMicrosecond);

void BM_PipelineRuleStagesOnly(benchmark::State& state) { run_pipeline(state, false); }
BENCHMARK(BM_PipelineRuleStagesOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
