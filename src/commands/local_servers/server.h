#pragma once
// The start-up wiring of the local language-model server the application
// runs itself, and where the local-server commands do their waiting.

#include <functional>
#include <memory>
#include <string>

#include "llm/llama_server.h"
#include "shell/shell.h"

namespace brindlow::commands::local_servers {

// Registers the local server (`llm::llama_server::LlamaServer`), the views
// the dictation start and the post-processing pipeline use to start and stop
// it, the `llm::ChildRuns` of the commands, and returns its empty `LlamaServerState` for the caller to register.
// Progress goes to every window as "llm-setup-progress".
std::shared_ptr<llm::llama_server::LlamaServerState> install_local_model_server(
    const shell::AppHandle& app, llm::llama_server::LlamaServerConfig config);

// Runs `task` where waiting is allowed: the runtime's blocking pool, or a
// thread of its own when no runtime is registered. A panic in it is caught.
void spawn_waiting(const shell::AppHandle& app, std::function<void()> task);

// Sends `payload` as `event` to every window, when there is an application.
void emit_event(const shell::AppHandle& app, const std::string& event, shell::Json payload);

}  // namespace brindlow::commands::local_servers
