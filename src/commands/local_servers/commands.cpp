#include "commands/local_servers/commands.h"

#include "commands/local_servers/server.h"
#include "common/json/json.h"
#include "common/panic.h"
#include "command_kit/command_declaration.h"
#include "llm/child_runs.h"
#include "llm/llama_server.h"
#include "llm/ollama.h"

// All are asynchronous. The set-up and the pull, which wait on a child
// process, each run on a thread of their own as one of the registered
// `llm::ChildRuns` (cancelled, children killed, when the application
// exits); the others, which wait on the network, move onto the runtime's
// blocking pool (when the runtime is registered). None holds a worker that
// short commands need.

namespace brindlow::commands::local_servers {

namespace {

using command_kit::CommandEntry;
using command_kit::CommandMode;
using llm::llama_server::LlamaServer;
using llm::llama_server::LlamaServerState;

// Waits on the network, off the worker that answers short commands.
command_kit::CommandHead waiting(command_kit::CommandHead head) {
  head.mode = CommandMode::Async;
  head.blocking_pool = true;
  return head;
}

// An outcome whose value the front end does not read.
template <class R>
void answer_done(shell::CommandCall& call, const R& outcome) {
  if (outcome.is_err()) {
    call.reply.reject(outcome.error());
  } else {
    call.reply.resolve("null");
  }
}

using ChildCommandBody =
    std::function<void(shell::CommandCall&, const shell::AppHandle&, const std::string&, llm::ChildRun&)>;

// A command whose body waits on a child process: it runs on a thread of
// its own as one of the application's child runs, so it never holds the
// blocking pool and ends when the application quits. The "model" argument
// is decoded first when `with_model` is set.
command_kit::CommandDeclaration child_command(command_kit::CommandHead head, bool with_model, ChildCommandBody body) {
  head.mode = CommandMode::Async;
  head.result = command_kit::fallible_unit;
  auto make = [name = std::string(head.name), with_model, body](const AppPaths&) {
    CommandEntry entry;
    entry.name = name;
    entry.mode = CommandMode::Async;
    if (with_model) describe_params(entry, command_kit::arg<std::string>("model"));
    entry.run = [name, with_model, body](shell::CommandCall& call, const shell::AppHandle& app) {
      std::string model;
      if (with_model) {
        auto decoded = command_kit::arg<std::string>("model").supply(command_kit::Invocation{name, call, app});
        if (decoded.is_err()) {
          call.reply.reject(decoded.error());
          return;
        }
        model = std::move(decoded).value();
      }
      auto owned = std::make_shared<shell::CommandCall>(std::move(call));
      auto runs = app ? app.try_state<llm::ChildRuns>() : nullptr;
      if (!runs) runs = std::make_shared<llm::ChildRuns>();
      runs->start([owned, app, model, body](llm::ChildRun& run) {
        run_catching_panic([&] { body(*owned, app, model, run); });
      });
    };
    return entry;
  };
  if (with_model) return command_kit::declare_entry(head, std::move(make), command_kit::arg<std::string>("model"));
  return command_kit::declare_entry(head, std::move(make));
}

}  // namespace

std::vector<command_kit::CommandDeclaration> declarations() {
  std::vector<command_kit::CommandDeclaration> c;
  c.push_back(command_kit::declare(
      waiting({.name = "check_ollama_status",
               .after = "start_browser_auth",
               .result = command_kit::fallible_record<llm::ollama::ollama_status_type>}),
      [] { return llm::ollama::check_ollama_status(); }));
  c.push_back(command_kit::declare(
      waiting({.name = "start_ollama_serve",
               .documentation = " Spawn `ollama serve` detached. Searches common install paths on Windows\n"
                                " in case ollama is not in PATH."}),
      [] { return llm::ollama::start_ollama_serve(); }));
  c.push_back(child_command(
      {.name = "pull_ollama_model",
       .documentation = " Pull an Ollama model, emitting `ollama-pull-progress` events so the\n"
                        " frontend can show a live progress bar.\n"
                        " Emits `ollama-pull-done` when complete or `ollama-pull-error` on failure."},
      true, [](shell::CommandCall& call, const shell::AppHandle& app, const std::string& model, llm::ChildRun& run) {
        llm::ollama::PullEvents events;
        events.progress = [app](std::uint8_t pct, const std::string& label) {
          emit_event(app, llm::ollama::PULL_PROGRESS_EVENT, shell::Json{{"label", label}, {"pct", pct}});
        };
        events.done = [app](const std::string& name) { emit_event(app, llm::ollama::PULL_DONE_EVENT, shell::Json(name)); };
        events.error = [app](const std::string& message) {
          emit_event(app, llm::ollama::PULL_ERROR_EVENT, shell::Json(message));
        };
        answer_done(call, llm::ollama::pull_ollama_model(model, events, {}, &run));
      }));
  c.push_back(command_kit::declare(
      waiting({.name = "warmup_ollama_model",
               .documentation = " Pre-load a model into Ollama's memory so the first real request is instant.\n"
                                " Sends a tiny dummy chat completion with `keep_alive: -1` so the model\n"
                                " stays loaded indefinitely after warmup.\n"
                                " Fire-and-forget from the frontend — errors are silently ignored."}),
      [](const std::string& model) { return llm::ollama::warmup_ollama_model(model); }, command_kit::arg<std::string>("model")));
  c.push_back(child_command(
      {.name = "setup_llama_server",
       .documentation = " Full setup: download binary + model (if needed) then start the server.\n"
                        " Emits `llm-setup-progress` events so the frontend can show a progress bar.\n"
                        " Idempotent — safe to call on every \"Activer\" click."},
      false, [](shell::CommandCall& call, const shell::AppHandle& app, const std::string&, llm::ChildRun&) {
        auto server = app.try_state<LlamaServer>();
        if (!server) {
          call.reply.reject(command_kit::missing_state_message("server", "setup_llama_server"));
          return;
        }
        answer_done(call, server->ensure_llama_server());
      }));
  c.push_back(command_kit::declare(
      waiting({.name = "check_llama_server_status",
               .result = command_kit::fallible_record<llm::llama_server::llama_server_status_type>,
               .documentation = " Lightweight status check — no side effects."}),
      [](const shell::AppHandle& app) {
        auto server = app.try_state<LlamaServer>();
        // Without a registered server nothing is installed or owned; the
        // health check still tells whether something answers on the port.
        if (!server) {
          server = std::make_shared<LlamaServer>(llm::llama_server::LlamaServerConfig{}, nullptr, nullptr);
        }
        return server->status();
      },
      command_kit::app_handle()));
  c.push_back(command_kit::declare(
      waiting({.name = "stop_llama_server",
               .documentation = " Stop the server (called when \"Clean for LLM\" is disabled or app exits)."}),
      [](const shell::AppHandle& app) -> Result<void> {
        if (auto state = app.try_state<LlamaServerState>()) state->shutdown();
        return ok();
      },
      command_kit::app_handle()));
  return c;
}

}  // namespace brindlow::commands::local_servers
