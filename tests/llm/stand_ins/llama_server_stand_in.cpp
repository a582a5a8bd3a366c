// Stands in for the local language-model server program in tests: it takes
// the real program's command line, listens where "--host" and "--port" say,
// answers "/health" (503 while "loading", then 200) and
// "/v1/chat/completions" in the OpenAI-compatible shape.
//
// The test steers it through the environment it inherits:
//   STAND_IN_LLAMA_LOG        file that gets one line per event: "argv" and
//                             the arguments as a JSON array, "chat" and the
//                             request body
//   STAND_IN_LLAMA_MODE       "serve" (default), "crash" (exit 3 at once),
//                             "silent" (never healthy)
//   STAND_IN_LLAMA_UNHEALTHY  health checks answered 503 first (default 1)
#include <atomic>
#include <string>
#include <vector>

#include "stand_in.h"

namespace {

constexpr const char* LOG = "STAND_IN_LLAMA_LOG";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  stand_in::log_line(LOG, "argv " + nlohmann::json(args).dump());
  const std::string mode = stand_in::env_or("STAND_IN_LLAMA_MODE", "serve");
  if (mode == "crash") return 3;

  std::string host = "127.0.0.1";
  int port = 8080;
  bool have_model = false;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--host") host = args[i + 1];
    if (args[i] == "--port") port = std::stoi(args[i + 1]);
    if (args[i] == "--model") have_model = !args[i + 1].empty();
  }
  if (!have_model) return 2;

  std::atomic<int> unhealthy_left = std::stoi(stand_in::env_or("STAND_IN_LLAMA_UNHEALTHY", "1"));
  httplib::Server server;
  server.Get("/health", [&](const httplib::Request&, httplib::Response& res) {
    if (mode == "silent" || unhealthy_left.fetch_sub(1) > 0) {
      res.status = 503;
      res.set_content(R"({"error":{"code":503,"message":"Loading model","type":"unavailable_error"}})", "application/json");
      return;
    }
    res.set_content(R"({"status":"ok"})", "application/json");
  });
  stand_in::serve_chat_completions(server, LOG, "chatcmpl-1", "ok");
  return server.listen(host, port) ? 0 : 4;
}
