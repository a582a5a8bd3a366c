#pragma once
// What the local-server stand-ins (llama_server_stand_in.cpp,
// ollama_stand_in.cpp) share: their event log, their settings from the
// environment and the chat endpoint both servers speak.
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace stand_in {

// Appends `line` to the file the environment variable `log_variable` names;
// nothing when it is unset. Safe from the server's threads.
inline void log_line(const char* log_variable, const std::string& line) {
  static std::mutex log_mutex;
  const char* path = std::getenv(log_variable);
  if (!path) return;
  std::lock_guard lock(log_mutex);
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

inline std::string env_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

// "/v1/chat/completions" in the OpenAI-compatible shape: logs "chat" and the
// body, refuses a body without "messages" with 400, and answers one choice
// whose text is `content`, cut at the length limit as a tiny model's is.
inline void serve_chat_completions(httplib::Server& server, const char* log_variable, std::string completion_id,
                                   std::string content) {
  const std::string answer =
      nlohmann::ordered_json{{"id", std::move(completion_id)},
                     {"object", "chat.completion"},
                     {"choices",
                      {{{"index", 0},
                        {"message", {{"role", "assistant"}, {"content", std::move(content)}}},
                        {"finish_reason", "length"}}}}}
          .dump();
  server.Post("/v1/chat/completions", [log_variable, answer](const httplib::Request& req, httplib::Response& res) {
    log_line(log_variable, "chat " + req.body);
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.contains("messages")) {
      res.status = 400;
      res.set_content(R"({"error":{"message":"missing messages"}})", "application/json");
      return;
    }
    res.set_content(answer, "application/json");
  });
}

}  // namespace stand_in
