#pragma once
// The front-end commands of the two local language-model servers, and the
// start-up wiring of the one the application runs itself.
//
//   setup_llama_server, check_llama_server_status, stop_llama_server
//   check_ollama_status, start_ollama_serve, pull_ollama_model (model),
//   warmup_ollama_model (model)
//
// All are asynchronous. The set-up and the pull, which wait on a child
// process, each run on a thread of their own as one of the registered
// `llm::ChildRuns` (cancelled, children killed, when the application
// exits); the others, which wait on the network, move onto the runtime's
// blocking pool (when the runtime is registered). None holds a worker that
// short commands need.

#include <memory>
#include <vector>

#include "common/app_paths.h"
#include "lib/invoke_handler.h"
#include "llm/llama_server.h"
#include "shell/shell.h"

namespace brindlow::lib {

// Registers the local server (`llm::llama_server::LlamaServer`), the views
// the dictation start and the post-processing pipeline use to start and stop
// it, the `llm::ChildRuns` of the commands, and returns its empty `LlamaServerState` for the caller to register.
// Progress goes to every window as "llm-setup-progress".
std::shared_ptr<llm::llama_server::LlamaServerState> install_local_model_server(
    const shell::AppHandle& app, llm::llama_server::LlamaServerConfig config);

std::vector<CommandEntry> local_model_commands();

}  // namespace brindlow::lib
