#pragma once
// What a shell is built from: the bundle's identity, the embedded assets,
// the plug-ins in their order and the handlers the core installs.

#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "shell/assets.h"
#include "shell/shell.h"

namespace brindlow::shell {

// The custom scheme pages are served from: "brindlow-app://localhost/<path>".
inline constexpr const char* ASSET_SCHEME = "brindlow-app";
inline constexpr const char* ASSET_ORIGIN = "brindlow-app://localhost";

// One plug-in: initialised during the build, in registration order; an
// error fails the build.
struct Plugin {
  std::string name;
  std::function<Result<void>(const AppHandle& app)> init;
};

struct ShellConfig {
  std::string product_name = "Brindlow";
  std::string identifier = "com.brindlow.desktop";
  AssetTable assets;
  // Only pages in windows with these labels may call commands.
  std::vector<std::string> command_windows{"main", "agent_overlay", "recording_overlay"};
  std::vector<Plugin> plugins;
  // The program's own arguments, for restart.
  std::vector<std::string> argv;
  // Answers the single-instance plug-in when the program claimed its name
  // before building the shell (the claim is kept by whoever made it); empty:
  // the shell claims the name itself.
  std::function<Result<InstanceRole>(const std::string& app_id, SecondLaunchHandler handler)> claim_single_instance;

  // Installed by the core; all are called on the main thread.
  CommandHandler command_handler;
  // Runs once when the loop is ready, before the Ready run event; an error
  // ends the process ("Failed to setup app: " + error).
  std::function<Result<void>(const AppHandle&)> setup;
  std::function<void(const AppHandle&, RunEvent)> on_run_event;
  // SIGTERM, SIGINT or SIGHUP reached the loop: the core ends the run its
  // own way (exit). Empty: the shell exits at once. A second such signal
  // always exits at once.
  std::function<void(const AppHandle&, int signal_number)> on_termination_signal;
  std::function<CloseDecision(const AppHandle&, const WindowEvent&)> on_window_event;
  std::function<void(const AppHandle&, const PageLoadEvent&)> on_page_load;
  // Opens a link that leaves our pages; the default hands it to the desktop's
  // browser. Tests replace it.
  std::function<void(const std::string& uri)> open_external;
};

}  // namespace brindlow::shell
