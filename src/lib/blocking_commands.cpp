/*
 * Wraps a command's run function so that each call is handed to the blocking pool.
 */
#include "lib/blocking_commands.h"

#include "common/panic.h"
#include "common/runtime.h"

namespace brindlow::lib {

CommandEntry on_blocking_pool(CommandEntry entry) {
  auto inner = std::move(entry.run);
  entry.run = [inner](shell::CommandCall& call, const shell::AppHandle& app) {
    auto runtime = app.try_state<AsyncRuntime>();
    if (!runtime) {
      inner(call, app);
      return;
    }
    // The task may start after this lambda has returned, so it shares ownership of the call
    // instead of referring to `call`.
    auto owned = std::make_shared<shell::CommandCall>(std::move(call));
    runtime->spawn_blocking([inner, owned, app] { run_catching_panic([&] { inner(*owned, app); }); });
  };
  return entry;
}

}  // namespace brindlow::lib
