/*
 * Controls the local language-model server and Ollama on behalf of the front end. Installation
 * registers one server with its pre-start and stop helpers, which work on the same server state.
 * Each command decodes its argument first, then moves the call into shared ownership and answers
 * it from elsewhere: the blocking pool, or a child run for server setup and model pulls. Progress
 * travels separately as events, so a page can follow a long run before its reply arrives.
 */
#include "lib/local_model_commands.h"

#include <thread>

#include "actions/dictation_seams.h"
#include "actions/post_processing.h"
#include "common/json/json.h"
#include "common/panic.h"
#include "common/runtime.h"
#include "llm/child_runs.h"
#include "llm/ollama.h"

namespace brindlow::lib {

namespace {

using llm::llama_server::LlamaServer;
using llm::llama_server::LlamaServerState;

// Runs `task` where waiting is allowed: the runtime's blocking pool, or a
// thread of its own when no runtime is registered.
void spawn_waiting(const shell::AppHandle& app, std::function<void()> task) {
  // An exception that leaves a thread's function ends the process, so the guard has to be inside
  // the function that the thread runs.
  auto guarded = [task = std::move(task)] { run_catching_panic(task); };
  if (auto runtime = app ? app.try_state<AsyncRuntime>() : nullptr) {
    runtime->spawn_blocking(std::move(guarded));
  } else {
    // Nobody waits for a detached thread, so the task must own all it uses.
    std::thread(std::move(guarded)).detach();
  }
}

// Starts the server ahead of a transcription. The shell keeps this object among its managed
// states, so a strong reference back to the shell would keep both alive for ever; the weak one is
// locked anew on each start. If the shell is gone, the handle is empty and spawn_waiting falls
// back to a plain thread.
class ServerPrewarm final : public actions::LocalModelServerPrewarm {
 public:
  ServerPrewarm(std::weak_ptr<shell::Shell> shell, std::shared_ptr<LlamaServer> server)
      : shell_(std::move(shell)), server_(std::move(server)) {}
  void start_for_transcription() override {
    const shell::AppHandle app(shell_.lock());
    server_->start_for_transcription([app](std::function<void()> task) { spawn_waiting(app, std::move(task)); });
  }

 private:
  std::weak_ptr<shell::Shell> shell_;
  std::shared_ptr<LlamaServer> server_;
};

// Needs only the shared state, so stopping does not go through LlamaServer.
class ServerStop final : public actions::post_processing::LocalLlmServer {
 public:
  explicit ServerStop(std::shared_ptr<LlamaServerState> state) : state_(std::move(state)) {}
  void shutdown() override { state_->shutdown(); }

 private:
  std::shared_ptr<LlamaServerState> state_;
};

void answer(shell::CommandCall& call, const Result<void>& outcome) {
  if (outcome.is_err()) {
    call.reply.reject(outcome.error());
  } else {
    // The reply takes JSON text; null stands for success without a value.
    call.reply.resolve("null");
  }
}

using CommandBody = std::function<void(shell::CommandCall&, const shell::AppHandle&, const std::string&)>;
using ChildCommandBody =
    std::function<void(shell::CommandCall&, const shell::AppHandle&, const std::string&, llm::ChildRun&)>;

// An asynchronous command whose body `start` runs elsewhere, with the
// "model" argument decoded first when `with_model` is set.
CommandEntry async_command(
    std::string name, bool with_model,
    std::function<void(const shell::AppHandle&, std::shared_ptr<shell::CommandCall>, std::string)> start) {
  CommandEntry entry;
  entry.name = name;
  entry.mode = CommandMode::Async;
  if (with_model) describe_params(entry, arg<std::string>("model"));
  entry.run = [name, with_model, start](shell::CommandCall& call, const shell::AppHandle& app) {
    std::string model;
    if (with_model) {
      Invocation in{name, call, app};
      // Decoded before anything is started, so a bad argument is rejected without using a thread.
      auto decoded = arg<std::string>("model").supply(in);
      if (decoded.is_err()) {
        call.reply.reject(decoded.error());
        return;
      }
      model = std::move(decoded).value();
    }
    // `call` is only lent to this function and the body may outlive it, so it is moved to the
    // heap. A shared pointer is used because std::function requires copyable captures. After this
    // line `call` must not be used for a reply.
    start(app, std::make_shared<shell::CommandCall>(std::move(call)), std::move(model));
  };
  return entry;
}

// A command whose body runs on the blocking pool.
CommandEntry waiting_command(std::string name, bool with_model, CommandBody body) {
  return async_command(std::move(name), with_model,
                       [body](const shell::AppHandle& app, std::shared_ptr<shell::CommandCall> owned, std::string model) {
                         spawn_waiting(app, [owned, app, model, body] { body(*owned, app, model); });
                       });
}

// A command whose body waits on a child process: it runs on a thread of
// its own as one of the application's child runs, so it never holds the
// blocking pool and ends when the application quits.
CommandEntry child_command(std::string name, bool with_model, ChildCommandBody body) {
  return async_command(std::move(name), with_model,
                       [body](const shell::AppHandle& app, std::shared_ptr<shell::CommandCall> owned, std::string model) {
                         auto runs = app ? app.try_state<llm::ChildRuns>() : nullptr;
                         if (!runs) runs = std::make_shared<llm::ChildRuns>();
                         runs->start([owned, app, model, body](llm::ChildRun& run) {
                           run_catching_panic([&] { body(*owned, app, model, run); });
                         });
                       });
}

void emit_event(const shell::AppHandle& app, const std::string& event, shell::Json payload) {
  // An event that cannot be sent is ignored, so a lost progress message does not fail the work it
  // reports on.
  if (app) (void)app.emit(event, payload);
}

}  // namespace

// Creates one LlamaServerState and shares it between the server, the stop helper and the caller.
// The state itself is not registered here; stop_llama_server finds it only if the caller registers
// it.
std::shared_ptr<LlamaServerState> install_local_model_server(const shell::AppHandle& app,
                                                             llm::llama_server::LlamaServerConfig config) {
  auto state = std::make_shared<LlamaServerState>();
  // The server is given the progress callback and the shell keeps the server, so the callback
  // holds a weak reference to avoid a cycle.
  auto weak = app.downgrade();
  auto progress = [weak](const llm::llama_server::SetupProgress& p) {
    const shell::AppHandle target(weak.lock());
    emit_event(target, llm::llama_server::PROGRESS_EVENT, shell::Json{{"step", p.step}, {"pct", p.pct}, {"label", p.label}});
  };
  // `state` is copied and not moved, because the stop helper and the return value still need it.
  auto server = std::make_shared<LlamaServer>(std::move(config), state, std::move(progress));
  app.manage(server);
  // Registered under the interface type, so that a lookup of the interface finds it.
  app.manage<actions::LocalModelServerPrewarm>(std::make_shared<ServerPrewarm>(weak, server));
  app.manage<actions::post_processing::LocalLlmServer>(std::make_shared<ServerStop>(state));
  app.manage(std::make_shared<llm::ChildRuns>());
  return state;
}

std::vector<CommandEntry> local_model_commands() {
  std::vector<CommandEntry> commands;
  commands.push_back(child_command(
      "setup_llama_server", false,
      [](shell::CommandCall& call, const shell::AppHandle& app, const std::string&, llm::ChildRun&) {
        auto server = app.try_state<LlamaServer>();
        if (!server) {
          call.reply.reject(missing_state_message("server", "setup_llama_server"));
          return;
        }
        auto port = server->ensure_llama_server();
        if (port.is_err()) {
          call.reply.reject(port.error());
        } else {
          call.reply.resolve("null");
        }
      }));
  commands.push_back(waiting_command(
      "check_llama_server_status", false, [](shell::CommandCall& call, const shell::AppHandle& app, const std::string&) {
        auto server = app.try_state<LlamaServer>();
        // Without a registered server nothing is installed or owned; the
        // health check still tells whether something answers on the port.
        if (!server) {
          server = std::make_shared<LlamaServer>(llm::llama_server::LlamaServerConfig{}, nullptr, nullptr);
        }
        call.reply.resolve(json::to_compact(server->status()));
      }));
  commands.push_back(waiting_command(
      "stop_llama_server", false, [](shell::CommandCall& call, const shell::AppHandle& app, const std::string&) {
        // Without a registered state there is nothing to stop, and that counts as success.
        if (auto state = app.try_state<LlamaServerState>()) state->shutdown();
        call.reply.resolve("null");
      }));

  commands.push_back(waiting_command(
      "check_ollama_status", false, [](shell::CommandCall& call, const shell::AppHandle&, const std::string&) {
        auto status = llm::ollama::check_ollama_status();
        if (status.is_err()) {
          call.reply.reject(status.error());
        } else {
          call.reply.resolve(json::to_compact(*status));
        }
      }));
  commands.push_back(waiting_command(
      "start_ollama_serve", false, [](shell::CommandCall& call, const shell::AppHandle&, const std::string&) {
        answer(call, llm::ollama::start_ollama_serve());
      }));
  commands.push_back(child_command(
      "pull_ollama_model", true,
      [](shell::CommandCall& call, const shell::AppHandle& app, const std::string& model, llm::ChildRun& run) {
        llm::ollama::PullEvents events;
        events.progress = [app](std::uint8_t pct, const std::string& label) {
          emit_event(app, llm::ollama::PULL_PROGRESS_EVENT, shell::Json{{"label", label}, {"pct", pct}});
        };
        events.done = [app](const std::string& name) { emit_event(app, llm::ollama::PULL_DONE_EVENT, shell::Json(name)); };
        events.error = [app](const std::string& message) {
          emit_event(app, llm::ollama::PULL_ERROR_EVENT, shell::Json(message));
        };
        // Passing `run` ties the pull to this child run. The reply is sent once the pull returns;
        // until then the page hears from it through the events.
        answer(call, llm::ollama::pull_ollama_model(model, events, {}, &run));
      }));
  commands.push_back(waiting_command(
      "warmup_ollama_model", true, [](shell::CommandCall& call, const shell::AppHandle&, const std::string& model) {
        answer(call, llm::ollama::warmup_ollama_model(model));
      }));
  return commands;
}

}  // namespace brindlow::lib
