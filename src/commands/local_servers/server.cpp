/*
 * Puts the local model server into the application state, with small adapters through which
 * dictation can warm it up or stop it. Server, stop adapter and caller share one LlamaServerState.
 * Set-up progress travels from the server through a weak reference to the shell and out as a
 * front-end event.
 */
#include "commands/local_servers/server.h"

#include "dictation/dictation_seams.h"
#include "dictation/post_processing.h"
#include "common/runtime.h"
#include "llm/child_runs.h"

namespace brindlow::commands::local_servers {

namespace {

using llm::llama_server::LlamaServer;
using llm::llama_server::LlamaServerState;

class ServerPrewarm final : public dictation::LocalModelServerPrewarm {
 public:
  ServerPrewarm(std::weak_ptr<shell::Shell> shell, std::shared_ptr<LlamaServer> server)
      : shell_(std::move(shell)), server_(std::move(server)) {}
  void start_for_transcription() override {
    // If the shell is gone the handle is empty, and spawn_waiting then passes on no runtime.
    // Otherwise the callback holds the shell for as long as the callback itself is kept.
    const shell::AppHandle app(shell_.lock());
    server_->start_for_transcription([app](std::function<void()> task) { spawn_waiting(app, std::move(task)); });
  }

 private:
  std::weak_ptr<shell::Shell> shell_;
  std::shared_ptr<LlamaServer> server_;
};

class ServerStop final : public dictation::post_processing::LocalLlmServer {
 public:
  explicit ServerStop(std::shared_ptr<LlamaServerState> state) : state_(std::move(state)) {}
  void shutdown() override { state_->shutdown(); }

 private:
  std::shared_ptr<LlamaServerState> state_;
};

}  // namespace

void spawn_waiting(const shell::AppHandle& app, std::function<void()> task) {
  // The shared pointer behind get() is a temporary that lives until this call returns, so the
  // runtime must not be kept from here as a bare pointer.
  spawn_or_detach(app ? app.try_state<AsyncRuntime>().get() : nullptr, RuntimeLane::Blocking, std::move(task));
}

void emit_event(const shell::AppHandle& app, const std::string& event, shell::Json payload) {
  // A failed emit is dropped on purpose: progress reporting must not fail the work it reports on.
  if (app) (void)app.emit(event, payload);
}

std::shared_ptr<LlamaServerState> install_local_model_server(const shell::AppHandle& app,
                                                             llm::llama_server::LlamaServerConfig config) {
  auto state = std::make_shared<LlamaServerState>();
  // Weak, because the application itself keeps the objects that hold it; a strong handle there
  // would keep the shell alive through its own state.
  auto weak = app.downgrade();
  auto progress = [weak](const llm::llama_server::SetupProgress& p) {
    const shell::AppHandle target(weak.lock());
    emit_event(target, llm::llama_server::PROGRESS_EVENT, shell::Json{{"step", p.step}, {"pct", p.pct}, {"label", p.label}});
  };
  auto server = std::make_shared<LlamaServer>(std::move(config), state, std::move(progress));
  app.manage(server);
  // Registered under the interface type, which is the type a lookup has to ask for.
  app.manage<dictation::LocalModelServerPrewarm>(std::make_shared<ServerPrewarm>(weak, server));
  app.manage<dictation::post_processing::LocalLlmServer>(std::make_shared<ServerStop>(state));
  // The set-up and pull commands look this up; without it each would create a separate ChildRuns
  // of its own.
  app.manage(std::make_shared<llm::ChildRuns>());
  return state;
}

}  // namespace brindlow::commands::local_servers
