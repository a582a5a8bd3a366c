/*
 * Builds the list of plug-ins that desktop_shell_config puts into the shell configuration.
 * Building it sets nothing up: each entry pairs a name with a callback that does its work once it
 * is given the running shell's handle. Entries made by noop only log a debug line, while the
 * others claim the single-instance name or hand shared state to the app through manage. The
 * single-instance callback can end the process, so the entries that register state stand after it.
 */
#include "app/shell_plugins.h"

#include <sys/utsname.h>

#include <cstdlib>

#include "common/app_paths.h"
#include "common/log.h"
#include "app/second_instance.h"
#include "os/path_opener.h"

namespace brindlow::app {

namespace {

const logging::Logger LOG("brindlow_app_lib::shell_plugins");

// Both texts are copied into the closure as strings, so the callback can run long after this call
// without leaning on the caller's pointers.
shell::Plugin noop(const char* name, const char* why) {
  return shell::Plugin{name, [name = std::string(name), why = std::string(why)](const shell::AppHandle&) {
                         LOG.debug("[shell] plug-in {} has nothing to set up: {}", name, why);
                         return ok();
                       }};
}

}  // namespace

std::vector<shell::Plugin> shell_plugins() {
  std::vector<shell::Plugin> plugins;
  // A link that starts the first instance is not forwarded; build_and_run_desktop_shell picks it
  // out of the program's own arguments.
  plugins.push_back(noop("deep links",
                         "the desktop opens brindlow: links by starting the program with the link, and that "
                         "launch is forwarded to the running process"));
  plugins.push_back(noop("dialogs", "file choosers are GTK dialogs opened on demand on the main thread"));
  plugins.push_back(noop("logging", "the console and file outputs were installed before the shell was built"));
  plugins.push_back(noop("non-activating panels", "panels are windows built with non_activating, which GTK keeps "
                                                  "from taking the focus"));
  plugins.push_back(shell::Plugin{"single instance", [](const shell::AppHandle& app) -> Result<void> {
                                    // The handler outlives this callback, so it holds the shell
                                    // weakly; a strong handle kept by the shell itself would stop
                                    // the shell from ever being freed.
                                    std::weak_ptr<shell::Shell> weak = app.downgrade();
                                    auto claimed = app->claim_single_instance(
                                        BUNDLE_IDENTIFIER, [weak](const std::vector<std::string>& args,
                                                                  const std::string& cwd) {
                                          // Once the shell is gone the lock gives null and the
                                          // launch is dropped.
                                          if (auto shell = weak.lock()) {
                                            handle_second_instance(shell::AppHandle(shell), args, cwd);
                                          }
                                        });
                                    if (claimed.is_err()) {
                                      // Without a session bus the program still runs, alone.
                                      LOG.warn("[single-instance] second launches will not be forwarded: {}",
                                               claimed.error());
                                      // Answering ok keeps a failed claim from counting as a
                                      // failed plug-in.
                                      return ok();
                                    }
                                    if (*claimed == shell::InstanceRole::Forwarded) {
                                      LOG.info("[single-instance] handed this launch to the running instance");
                                      // std::exit does not unwind the callers' stack, so the log
                                      // is flushed explicitly before the process ends.
                                      logging::flush_all();
                                      std::exit(0);
                                    }
                                    return ok();
                                  }});
  plugins.push_back(noop("file system", "pages reach files only through the core's commands"));
  plugins.push_back(noop("process", "exit and restart are served by the shell itself"));
  plugins.push_back(noop("updater", "an update check only emits check-for-updates; there is no feed to poll"));
  plugins.push_back(shell::Plugin{"OS information", [](const shell::AppHandle& app) -> Result<void> {
                                    struct utsname names {};
                                    if (::uname(&names) != 0) return err("uname failed");
                                    // The fields are filled by position and all are strings, so a
                                    // swapped pair would still compile: release goes to version,
                                    // machine to arch, nodename to hostname. The type is a literal
                                    // because uname's own sysname reads "Linux" with a capital.
                                    app.manage(std::make_shared<OsInfo>(
                                        OsInfo{"linux", names.release, names.machine, names.nodename}));
                                    return ok();
                                  }});
  plugins.push_back(noop("clipboard", "the GTK clipboard is used directly on the main thread"));
  plugins.push_back(noop("permissions", "this platform asks no permission for the microphone or key events"));
  // Links leaving our pages go to the desktop's handler through the shell;
  // the folder commands reach the same handler through this opener.
  plugins.push_back(shell::Plugin{"opener", [](const shell::AppHandle& app) -> Result<void> {
                                    // The explicit type registers the opener as the os::PathOpener
                                    // interface, whatever type the factory returns.
                                    app.manage<os::PathOpener>(os::make_gio_path_opener());
                                    return ok();
                                  }});
  plugins.push_back(noop("key-value store", "stores are our own JSON files, opened by the parts that own them"));
  // The hook for this is initialize_shortcuts, which register_shortcut_links places in the launch
  // state.
  plugins.push_back(noop("global shortcuts", "the keyboard-shortcut subsystem registers its shortcuts later"));
  plugins.push_back(shell::Plugin{"autostart", [](const shell::AppHandle& app) -> Result<void> {
                                    // Only the launch argument is recorded here; no login item is
                                    // written.
                                    app.manage(std::make_shared<os::AutostartConfig>(
                                        os::AutostartConfig{{"--start-hidden"}}));
                                    return ok();
                                  }});
  return plugins;
}

}  // namespace brindlow::app
