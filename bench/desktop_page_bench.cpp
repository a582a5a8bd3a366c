// bench-libs: brindlow_app brindlow_shell brindlow::brotli
// What the desktop page costs the main window: the time from the start of
// its load in the application's WebKitGTK window to its "desktop-ui-ready"
// (its modules fetched over the custom scheme, its start-up commands
// answered by the real core, its first section drawn). Measured beside an
// empty page that reports ready at once, loaded in the same application in
// the same run, as "ratio_to_empty_page". Each load is a process of its own
// (GTK starts once per process) with a scratch home: a first run, which
// opens on the onboarding. Needs the display, sound server and bus of
// scripts/test-env.
#include <benchmark/benchmark.h>
#include <brotli/encode.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/app_paths.h"
#include "common/runtime.h"
#include "app/cli.h"
#include "app/command_registry.h"
#include "app/embedded_pages.h"
#include "command_kit/invoke_handler.h"
#include "app/shell_assembly.h"
#include "shell/gtk/gtk_shell.h"
#include "support/scratch.h"

namespace {

using namespace brindlow;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The reference: a page that loads one module, which reports ready.
constexpr std::string_view EMPTY_PAGE =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Brindlow</title>"
    "<script type=\"module\" src=\"bench-ready.js\"></script></head><body></body></html>";
constexpr std::string_view EMPTY_PAGE_SCRIPT = "window.brindlow.emit(\"desktop-ui-ready\", null);\n";

std::vector<unsigned char> brotli(std::string_view text) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                             reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data())) {
    std::abort();
  }
  out.resize(size);
  return out;
}

// In the child: the application as `make run` starts it, the main window's
// page replaced by the empty one when asked; writes the page's load-to-
// ready time in seconds to `fd` and ends.
[[noreturn]] void run_application(bool empty_page, int fd, const fs::path& home) {
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  const AppPaths paths = AppPaths::from_environment();
  const app::cli::CliArgs cli;
  shell::ShellConfig config = app::desktop_shell_config(cli, app::desktop_setup_environment(paths));

  const std::vector<unsigned char> page = brotli(EMPTY_PAGE);
  const std::vector<unsigned char> script = brotli(EMPTY_PAGE_SCRIPT);
  const shell::EmbeddedAsset empty[] = {
      {"desktop/index.html", "text/html", page.data(), page.size(), EMPTY_PAGE.size()},
      {"desktop/bench-ready.js", "text/javascript", script.data(), script.size(), EMPTY_PAGE_SCRIPT.size()},
  };
  if (empty_page) {
    // The first table to hold a path keeps it.
    shell::AssetTable assets;
    assets.add(empty);
    assets.add(app::assets::desktop_assets());
    assets.add(app::assets::overlay_assets());
    assets.add(app::assets::agent_assets());
    config.assets = std::move(assets);
  }

  auto started = std::make_shared<std::optional<Clock::time_point>>();
  config.on_page_load = [load = std::move(config.on_page_load), started](const shell::AppHandle& app,
                                                                         const shell::PageLoadEvent& event) {
    if (event.label == "main" && event.stage == shell::PageLoadStage::Started) *started = Clock::now();
    if (load) load(app, event);
  };
  config.setup = [setup = std::move(config.setup), started, fd](const shell::AppHandle& app) -> Result<void> {
    BRINDLOW_TRY(setup(app));
    app.listen("desktop-ui-ready", [app, started, fd](const shell::FrontendEvent&) {
      const double seconds = *started ? std::chrono::duration<double>(Clock::now() - **started).count() : -1;
      (void)::write(fd, &seconds, sizeof seconds);
      app->exit(0);
    });
    return ok();
  };

  auto built = shell::gtk::build_gtk_shell(std::move(config));
  if (built.is_err()) ::_exit(2);
  std::shared_ptr<shell::gtk::GtkShell> gtk = std::move(built).value();
  shell::AppHandle app(gtk);
  AsyncRuntime runtime;
  app.manage(std::shared_ptr<AsyncRuntime>(&runtime, [](AsyncRuntime*) {}));
  command_kit::CommandDispatcher dispatcher(app, &runtime, app::registered_commands(paths));
  gtk->set_command_handler([&dispatcher](shell::CommandCall&& call) { return dispatcher.invoke_handler(std::move(call)); });
  app.manage(std::make_shared<app::cli::CliArgs>(cli));
  gtk->run();
  // The measurement is written; the exit steps of the program are not what
  // is measured, and a child must not run the parent's exit handlers.
  ::_exit(0);
}

// The page's load-to-ready seconds in a fresh application; negative when
// the application failed.
double load_once(bool empty_page) {
  const fs::path home = bench::make_scratch_dir("desktop-page");
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    run_application(empty_page, pipe_fds[1], home);
  }
  ::close(pipe_fds[1]);
  double seconds = -1;
  if (::read(pipe_fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  fs::remove_all(home);
  return seconds;
}

void BM_desktop_page_load_to_ready_beside_empty_page(benchmark::State& state) {
  if (!std::getenv("BRINDLOW_TEST_DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    state.SkipWithError("needs the display and session bus of scripts/test-env");
    return;
  }
  double page_seconds = 0;
  double empty_seconds = 0;
  for (auto _ : state) {
    const double page = load_once(false);
    const double empty = load_once(true);
    if (page < 0 || empty < 0) {
      state.SkipWithError("the application did not report its page ready");
      return;
    }
    state.SetIterationTime(page);
    page_seconds += page;
    empty_seconds += empty;
  }
  state.counters["empty_page_ms"] = empty_seconds * 1000 / static_cast<double>(state.iterations());
  state.counters["ratio_to_empty_page"] = empty_seconds > 0 ? page_seconds / empty_seconds : 0;
}
BENCHMARK(BM_desktop_page_load_to_ready_beside_empty_page)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
