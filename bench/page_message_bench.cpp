// bench-libs: brindlow_shell
// A page message with one 10 MiB text field, from the message text to the
// handler's refusal (what the page waits for when a command answers a cheap
// check, like an action key out of range): the bridge's read (repair, the
// message, then its arguments text) beside the two plain JSON parses that
// reading the message and its arguments text costs at least, and beside one
// plain parse of the message. Target: the bridge within 1.25x of the two
// plain parses.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "shell/bridge.h"

namespace brindlow::shell {
namespace {

const std::string& big_message() {
  static const std::string text = [] {
    nlohmann::json args{{"key", 0}, {"name", std::string(10u << 20, 'n')}, {"prompt", "p"}};
    nlohmann::json message{{"kind", "invoke"}, {"id", 7}, {"name", "add_post_process_action"},
                           {"payload", args.dump()}, {"key", std::string(32, 'k')}};
    return message.dump();
  }();
  return text;
}

void BM_BridgeServesAMessageWithATenMibField(benchmark::State& state) {
  const std::string& text = big_message();
  const CommandHandler refuse_at_once = [](CommandCall&& call) {
    call.reply.reject("Action key must be between 1 and 9");
    return true;
  };
  for (auto _ : state) {
    auto message = parse_page_message(text);
    if (!message) state.SkipWithError(message.error().c_str());
    serve_invoke(*message, std::nullopt, CommandReply([](CommandAnswer a) { benchmark::DoNotOptimize(a); }),
                 refuse_at_once);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BridgeServesAMessageWithATenMibField)->Unit(benchmark::kMillisecond);

void BM_ReferenceOnePlainParse(benchmark::State& state) {
  const std::string& text = big_message();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReferenceOnePlainParse)->Unit(benchmark::kMillisecond);

void BM_ReferenceMessageThenArgumentsParse(benchmark::State& state) {
  const std::string& text = big_message();
  for (auto _ : state) {
    auto message = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(nlohmann::json::parse(message["payload"].get_ref<const std::string&>()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReferenceMessageThenArgumentsParse)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brindlow::shell
