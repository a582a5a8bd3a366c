// Stands in for the user's "ollama" program in tests.
//
//   ollama serve        listens on 127.0.0.1:11434 and answers "/api/tags"
//                       (the body of STAND_IN_OLLAMA_TAGS, or two models)
//                       and "/v1/chat/completions"
//   ollama pull <name>  prints the program's kind of output: a few lines on
//                       stdout, a redrawn progress bar with terminal escapes
//                       on stderr, then exits with STAND_IN_OLLAMA_EXIT
//                       (default 0; "kill" ends it with SIGKILL)
//
// STAND_IN_OLLAMA_LOG names a file that gets one line per event: "argv" and
// the arguments as a JSON array, "pid" and the id of a serving process,
// "chat" and a request body.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "stand_in.h"

namespace {

constexpr const char* LOG = "STAND_IN_OLLAMA_LOG";
using stand_in::env_or;

int serve() {
  stand_in::log_line(LOG, "pid " + std::to_string(::getpid()));
  httplib::Server server;
  const std::string tags = env_or(
      "STAND_IN_OLLAMA_TAGS",
      R"({"models":[{"name":"qwen3:0.6b","model":"qwen3:0.6b","size":1073741824,"digest":"ab"},{"name":"tiny:latest"}]})");
  server.Get("/api/tags", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(tags, "application/json");
  });
  stand_in::serve_chat_completions(server, LOG, "c", "h");
  return server.listen("127.0.0.1", 11434) ? 0 : 4;
}

int pull(const std::string& model) {
  std::printf("pulling manifest\n");
  std::fflush(stdout);
  // The progress bar redraws one line: hide the cursor, then carriage
  // returns with erase-line sequences between the states.
  std::fprintf(stderr, "\x1b[?25lpulling 8eeb52dfb3bb:  45%% \xE2\x96\x95\xE2\x96\x88\xE2\x96\x8f 180 MB/400 MB\r");
  std::fprintf(stderr, "\x1b[Kpulling 8eeb52dfb3bb: 100%% \xE2\x96\x95\xE2\x96\x88\xE2\x96\x8f 400 MB\x1b[?25h\n");
  std::fflush(stderr);
  const int extra = std::stoi(env_or("STAND_IN_OLLAMA_EXTRA_LINES", "0"));
  for (int i = 0; i < extra; ++i) std::fprintf(stderr, "pulling layer %d:  %d%%\r", i, i % 100);
  std::fflush(stderr);
  std::printf("verifying sha256 digest\nsuccess %s\n", model.c_str());
  std::fflush(stdout);
  const std::string exit_with = env_or("STAND_IN_OLLAMA_EXIT", "0");
  if (exit_with == "kill") ::raise(SIGKILL);
  return std::stoi(exit_with);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  stand_in::log_line(LOG, "argv " + nlohmann::json(args).dump());
  if (args.size() == 1 && args[0] == "serve") return serve();
  if (args.size() == 2 && args[0] == "pull") return pull(args[1]);
  std::fprintf(stderr, "Error: unknown command\n");
  return 1;
}
