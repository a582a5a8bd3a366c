#include "commands/local_servers/commands.h"

#include "commands/local_servers/server.h"
#include "common/json/json.h"
#include "common/panic.h"
#include "lib/command_declaration.h"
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

using lib::CommandEntry;
using lib::CommandMode;
using llm::llama_server::LlamaServer;
using llm::llama_server::LlamaServerState;

catalogue::ResultDescription fallible_unit(catalogue::TypeRegistry&) {
  return catalogue::fallible(catalogue::unit_type());
}

void answer(shell::CommandCall& call, const Result<void>& outcome) {
  if (outcome.is_err()) {
    call.reply.reject(outcome.error());
  } else {
    call.reply.resolve("null");
  }
}

using CommandBody = std::function<void(shell::CommandCall&, const shell::AppHandle&, const std::string&)>;
using ChildCommandBody =
    std::function<void(shell::CommandCall&, const shell::AppHandle&, const std::string&, llm::ChildRun&)>;
using Start = std::function<void(const shell::AppHandle&, std::shared_ptr<shell::CommandCall>, std::string)>;

// An asynchronous command whose body `start` runs elsewhere, with the
// "model" argument decoded first when `with_model` is set.
lib::CommandDeclaration async_command(const lib::CommandHead& head, bool with_model, Start start) {
  auto make = [name = std::string(head.name), with_model, start](const AppPaths&) {
    CommandEntry entry;
    entry.name = name;
    entry.mode = CommandMode::Async;
    if (with_model) describe_params(entry, lib::arg<std::string>("model"));
    entry.run = [name, with_model, start](shell::CommandCall& call, const shell::AppHandle& app) {
      std::string model;
      if (with_model) {
        lib::Invocation in{name, call, app};
        auto decoded = lib::arg<std::string>("model").supply(in);
        if (decoded.is_err()) {
          call.reply.reject(decoded.error());
          return;
        }
        model = std::move(decoded).value();
      }
      start(app, std::make_shared<shell::CommandCall>(std::move(call)), std::move(model));
    };
    return entry;
  };
  lib::CommandHead async_head = head;
  async_head.mode = CommandMode::Async;
  if (with_model) return lib::declare_entry(async_head, std::move(make), lib::arg<std::string>("model"));
  return lib::declare_entry(async_head, std::move(make));
}

// A command whose body runs on the blocking pool.
lib::CommandDeclaration waiting_command(const lib::CommandHead& head, bool with_model, CommandBody body) {
  return async_command(head, with_model,
                       [body](const shell::AppHandle& app, std::shared_ptr<shell::CommandCall> owned, std::string model) {
                         spawn_waiting(app, [owned, app, model, body] { body(*owned, app, model); });
                       });
}

// A command whose body waits on a child process: it runs on a thread of
// its own as one of the application's child runs, so it never holds the
// blocking pool and ends when the application quits.
lib::CommandDeclaration child_command(const lib::CommandHead& head, bool with_model, ChildCommandBody body) {
  return async_command(head, with_model,
                       [body](const shell::AppHandle& app, std::shared_ptr<shell::CommandCall> owned, std::string model) {
                         auto runs = app ? app.try_state<llm::ChildRuns>() : nullptr;
                         if (!runs) runs = std::make_shared<llm::ChildRuns>();
                         runs->start([owned, app, model, body](llm::ChildRun& run) {
                           run_catching_panic([&] { body(*owned, app, model, run); });
                         });
                       });
}

}  // namespace

std::vector<lib::CommandDeclaration> declarations() {
  std::vector<lib::CommandDeclaration> c;
  c.push_back(waiting_command(
      {.name = "check_ollama_status", .result = lib::fallible_record<llm::ollama::ollama_status_type>}, false,
      [](shell::CommandCall& call, const shell::AppHandle&, const std::string&) {
        auto status = llm::ollama::check_ollama_status();
        if (status.is_err()) {
          call.reply.reject(status.error());
        } else {
          call.reply.resolve(json::to_compact(*status));
        }
      }));
  c.push_back(waiting_command(
      {.name = "start_ollama_serve",
       .result = fallible_unit,
       .documentation = " Spawn `ollama serve` detached. Searches common install paths on Windows\n"
                        " in case ollama is not in PATH."},
      false, [](shell::CommandCall& call, const shell::AppHandle&, const std::string&) {
        answer(call, llm::ollama::start_ollama_serve());
      }));
  c.push_back(child_command(
      {.name = "pull_ollama_model",
       .result = fallible_unit,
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
        answer(call, llm::ollama::pull_ollama_model(model, events, {}, &run));
      }));
  c.push_back(waiting_command(
      {.name = "warmup_ollama_model",
       .result = fallible_unit,
       .documentation = " Pre-load a model into Ollama's memory so the first real request is instant.\n"
                        " Sends a tiny dummy chat completion with `keep_alive: -1` so the model\n"
                        " stays loaded indefinitely after warmup.\n"
                        " Fire-and-forget from the frontend — errors are silently ignored."},
      true, [](shell::CommandCall& call, const shell::AppHandle&, const std::string& model) {
        answer(call, llm::ollama::warmup_ollama_model(model));
      }));
  c.push_back(child_command(
      {.name = "setup_llama_server",
       .result = fallible_unit,
       .documentation = " Full setup: download binary + model (if needed) then start the server.\n"
                        " Emits `llm-setup-progress` events so the frontend can show a progress bar.\n"
                        " Idempotent — safe to call on every \"Activer\" click."},
      false, [](shell::CommandCall& call, const shell::AppHandle& app, const std::string&, llm::ChildRun&) {
        auto server = app.try_state<LlamaServer>();
        if (!server) {
          call.reply.reject(lib::missing_state_message("server", "setup_llama_server"));
          return;
        }
        auto port = server->ensure_llama_server();
        if (port.is_err()) {
          call.reply.reject(port.error());
        } else {
          call.reply.resolve("null");
        }
      }));
  c.push_back(waiting_command(
      {.name = "check_llama_server_status",
       .result = lib::fallible_record<llm::llama_server::llama_server_status_type>,
       .documentation = " Lightweight status check — no side effects."},
      false, [](shell::CommandCall& call, const shell::AppHandle& app, const std::string&) {
        auto server = app.try_state<LlamaServer>();
        // Without a registered server nothing is installed or owned; the
        // health check still tells whether something answers on the port.
        if (!server) {
          server = std::make_shared<LlamaServer>(llm::llama_server::LlamaServerConfig{}, nullptr, nullptr);
        }
        call.reply.resolve(json::to_compact(server->status()));
      }));
  c.push_back(waiting_command(
      {.name = "stop_llama_server",
       .result = fallible_unit,
       .documentation = " Stop the server (called when \"Clean for LLM\" is disabled or app exits)."},
      false, [](shell::CommandCall& call, const shell::AppHandle& app, const std::string&) {
        if (auto state = app.try_state<LlamaServerState>()) state->shutdown();
        call.reply.resolve("null");
      }));
  return c;
}

}  // namespace brindlow::commands::local_servers
