/*
 * Fills EntryPoints with this build's implementations. Each evaluation entry copies what it needs
 * from the arguments and passes a body to run_on, which blocks the caller until the task answers.
 * The single-instance claim and the shell share one instance object made here.
 */
#include "app/entry_points.h"

#include "eval/postprocess_benchmark/benchmark_cli.h"
#include "eval/postprocess_benchmark/cloud_sanity.h"
#include "eval/postprocess_benchmark/eval_context.h"
#include "eval/postprocess_benchmark/history_probe.h"
#include "app/shell_assembly.h"

namespace brindlow::app {
namespace {

namespace bench = eval::postprocess_benchmark;

// The evaluation body runs as one task on the runtime made for it; the
// entry waits for its answer. A task that panicked answers nothing.
template <class F>
Result<std::string> run_on(AsyncRuntime& runtime, F body) {
  auto answer = runtime.run_blocking(std::move(body)).recv();
  if (!answer) return err("the evaluation task ended without an answer");
  // Two layers of failure meet here: the check above covers a task that gave no answer, while this
  // Result carries the evaluation's own success or error.
  return std::move(*answer);
}

}  // namespace

EntryPoints default_entry_points() {
  EntryPoints entry;
  entry.run_benchmark = [](const app::cli::CliArgs& args, AsyncRuntime& runtime) {
    bench::BenchmarkCliArgs options{args.postprocess_benchmark_output, args.postprocess_benchmark_models,
                                    args.postprocess_benchmark_cases};
    return run_on(runtime, [options] {
      // The paths and the context are built inside the task, not when the entry points are
      // assembled.
      return bench::run_cli(bench::EvalContext::from_process(AppPaths::from_environment()), options);
    });
  };
  entry.run_cloud_sanity = [](const app::cli::CliArgs&, AsyncRuntime& runtime) {
    return run_on(runtime, [] {
      return bench::run_cloud_sanity_cli(bench::EvalContext::from_process(AppPaths::from_environment()));
    });
  };
  entry.run_probe = [](const app::cli::CliArgs& args, AsyncRuntime& runtime) {
    // A missing id becomes 0 and the probe still runs.
    const std::int64_t id = args.postprocess_probe_history_id.value_or(0);
    const std::optional<std::string> output = args.postprocess_probe_output;
    return run_on(runtime, [id, output] {
      return bench::run_probe_cli(bench::EvalContext::from_process(AppPaths::from_environment()), id, output);
    });
  };
  entry.build_catalogue = build_command_catalogue;
  // Both closures below capture this pointer, so the shell receives the same object the claim was
  // made on.
  auto instance = make_desktop_instance();
  entry.hand_to_running_instance = [instance] { return hand_to_running_instance(*instance); };
  entry.build_and_run_shell = [instance](const app::cli::CliArgs& cli, const AppPaths& paths) {
    return build_and_run_desktop_shell(cli, paths, instance);
  };
  return entry;
}

}  // namespace brindlow::app
