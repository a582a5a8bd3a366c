// bench-libs: brindlow_shell
// A page message from its text to the handler's refusal (what the page
// waits for when a command answers a cheap check, like an action key out of
// range), for a small command, for one text field of 1 MiB and 10 MiB, and
// for 1 MiB of object members (a hostile shape: an object of many members
// once cost time in the square of their number): the bridge's read beside
// one plain JSON parse of the same bytes, which reading the message costs
// at least. "ratio_to_plain_parse" is the
// bridge's time over the reference's, measured side by side in the same
// iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/bridge.h"

namespace brindlow::shell {
namespace {

using Clock = std::chrono::steady_clock;

// The message as the page's bridge script writes it: `bytes` in the
// action's name (or as that many bytes of members beside it), or a small
// call without either.
std::string message_with(std::size_t bytes, bool members) {
  nlohmann::json args = {{"key", 0}, {"name", "Summarise"}, {"prompt", "Make it short"}};
  if (bytes > 0 && !members) args["name"] = std::string(bytes, 'n');
  for (std::size_t i = 0; members && args.dump().size() < bytes; i += 1) {
    for (std::size_t k = 0; k < 1000; ++k) args["m" + std::to_string(i * 1000 + k)] = 0;
  }
  nlohmann::json message{{"kind", "invoke"}, {"id", 7}, {"name", "add_post_process_action"},
                         {"args", args}, {"key", std::string(32, 'k')}};
  return message.dump();
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_BridgeServesAMessage(benchmark::State& state) {
  const std::string text = message_with(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  const CommandHandler refuse_at_once = [](CommandCall&& call) {
    call.reply.reject("Action key must be between 1 and 9");
    return true;
  };
  double bridge = 0;
  double plain = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    {
      auto message = parse_page_message(text);
      if (!message) {
        state.SkipWithError(message.error().c_str());
        break;
      }
      serve_invoke(std::move(message).value(), std::nullopt, CommandReply([](CommandAnswer a) { benchmark::DoNotOptimize(a); }),
                   refuse_at_once);
    }
    const double one = seconds_since(start);
    bridge += one;
    state.SetIterationTime(one);
    state.PauseTiming();
    start = Clock::now();
    benchmark::DoNotOptimize(nlohmann::json::parse(text));
    plain += seconds_since(start);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bridge_ms"] = bridge / n * 1000;
  state.counters["plain_parse_ms"] = plain / n * 1000;
  state.counters["ratio_to_plain_parse"] = plain > 0 ? bridge / plain : 0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BridgeServesAMessage)
    ->Args({0, 0})
    ->Args({1 << 20, 0})
    ->Args({10 << 20, 0})
    ->Args({1 << 20, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brindlow::shell
