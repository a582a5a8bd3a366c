#include "llm/ollama.h"

#include "common/catalogue/catalogue.h"

#include <cctype>
#include <cerrno>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "common/debug_text.h"
#include "common/http/client.h"
#include "common/json/codec.h"
#include "common/json/record.h"
#include "common/log.h"
#include "common/unicode.h"
#include "common/utf8_prefix.h"
#include "llm/child_process.h"
#include "llm/request_body.h"

namespace brindlow::llm::ollama {

namespace {

const logging::Logger LOG("brindlow_app_lib::llm::ollama");

constexpr std::size_t PULL_BUFFER_BYTES = 8192;

struct OllamaModelRaw {
  std::string name;
  std::optional<std::uint64_t> size;
  static const json::Record<OllamaModelRaw>& json_record() {
    static const json::Record<OllamaModelRaw> RECORD("OllamaModelRaw", {
        json::required("name", &OllamaModelRaw::name),
        json::optional("size", &OllamaModelRaw::size),
    });
    return RECORD;
  }
};

struct OllamaTagsResponse {
  std::vector<OllamaModelRaw> models;
  static const json::Record<OllamaTagsResponse>& json_record() {
    static const json::Record<OllamaTagsResponse> RECORD("OllamaTagsResponse", {
        json::required("models", &OllamaTagsResponse::models),
    });
    return RECORD;
  }
};

std::string not_found(const OllamaConfig& config, const std::string& why) {
  return "Ollama not found (tried " + debug_quoted(config.program) + "): " + why;
}

// One output stream of the pull: its lines, until its end or its first
// line that is not UTF-8 (the rest is drained unreported, so the program
// never blocks on a full pipe).
struct PullStream {
  int fd = -1;
  PullLineSplitter splitter;
  bool reporting = true;
};

}  // namespace

const json::Record<OllamaModelInfo>& OllamaModelInfo::json_record() {
  static const json::Record<OllamaModelInfo> RECORD("OllamaModelInfo", {
      json::required("name", &OllamaModelInfo::name),
      json::required("size_gb", &OllamaModelInfo::size_gb),
  });
  return RECORD;
}

const json::Record<OllamaStatus>& OllamaStatus::json_record() {
  static const json::Record<OllamaStatus> RECORD("OllamaStatus", {
      json::required("available", &OllamaStatus::available),
      json::required("models", &OllamaStatus::models),
  });
  return RECORD;
}

Result<OllamaStatus> check_ollama_status(const OllamaConfig& config) {
  const std::string url = config.server_address + "/api/tags";
  LOG.debug("Checking Ollama availability at {}", url);
  http::Request request;
  request.url = url;
  request.timeout = config.status_timeout;
  auto reply = http::send(request);
  if (reply.is_err()) {
    LOG.debug("Ollama not reachable: {}", reply.error());
    return OllamaStatus{};
  }
  if (reply->status < 200 || reply->status > 299) {
    LOG.debug("Ollama responded with status {}", http::status_text(reply->status));
    return OllamaStatus{};
  }
  auto tags = json::from_text<OllamaTagsResponse>(reply->body);
  if (tags.is_err()) {
    LOG.debug("Ollama responded but JSON parse failed: {}", tags.error());
    return OllamaStatus{true, {}};
  }
  OllamaStatus status{true, {}};
  for (const auto& raw : tags->models) {
    OllamaModelInfo info;
    info.name = raw.name;
    // In f32 as the front end shows it: gibibytes, not rounded.
    if (raw.size) info.size_gb = static_cast<float>(*raw.size) * (1.0f / 1073741824.0f);
    status.models.push_back(std::move(info));
  }
  LOG.debug("Ollama available, {} models found", status.models.size());
  return status;
}

Result<void> start_ollama_serve(const OllamaConfig& config) {
  LOG.debug("Attempting to start ollama serve via {}", debug_quoted(config.program));
  SpawnOptions options;
  options.search_path = true;
  auto spawned = spawn_child(config.program, {"serve"}, options);
  if (spawned.is_err()) return err(not_found(config, spawned.error()));
  // The server belongs to nobody and runs on; the thread only collects its
  // exit so that it does not stay a zombie under us.
  std::thread([child = spawned->child]() mutable { (void)wait_for(child); }).detach();
  return ok();
}

Result<void> pull_ollama_model(const std::string& model, const PullEvents& events, const OllamaConfig& config,
                               ChildRun* run) {
  // The name is one argument of the program: one that starts with "-"
  // would be read as an option of its own.
  if (unicode::trim_white_space(model).empty()) return err(std::string(EMPTY_MODEL_NAME_MESSAGE));
  if (model.front() == '-') return err("Invalid Ollama model name: " + debug_quoted(model));
  LOG.debug("Pulling Ollama model {} via {}", model, debug_quoted(config.program));

  SpawnOptions options;
  options.search_path = true;
  options.in = ChildStdio::Inherit;
  options.out = ChildStdio::Pipe;
  options.err = ChildStdio::Pipe;
  auto spawned = spawn_child(config.program, {"pull", model}, options);
  if (spawned.is_err()) return err(not_found(config, spawned.error()));
  ChildProcess child = spawned->child;
  if (run) run->adopt(child);
  // Only once the program runs, so a missing Ollama shows no progress. The
  // label is empty: the window words the start in its own language.
  if (events.progress) events.progress(0, "");

  auto report = [&](PullStream& stream, std::string line) {
    if (!stream.reporting) return;
    line = std::string(unicode::utf8_prefix(strip_terminal_escapes(line), PULL_LINE_MAX_BYTES));
    if (!unicode::is_valid_utf8(line)) {
      stream.reporting = false;
      return;
    }
    if (line.find_first_not_of(" \t") == std::string::npos) return;
    LOG.debug("ollama pull: {}", line);
    if (events.progress) events.progress(pull_percentage(line), line);
  };

  // The program prints its progress bar on stderr and a few lines on
  // stdout: both are read, in arrival order. The poll wakes often enough to
  // see a cancel, the time limits and the program's own end.
  constexpr int POLL_INTERVAL_MS = 100;
  Clock& clock = *config.clock;
  const auto started = clock.now();
  auto last_output = started;
  std::optional<std::string> stopped_because;
  PullStream streams[2];
  streams[0].fd = spawned->out_fd;
  streams[1].fd = spawned->err_fd;
  char buffer[PULL_BUFFER_BYTES];
  bool program_ended = false;
  for (;;) {
    pollfd fds[2];
    nfds_t count = 0;
    PullStream* which[2];
    for (auto& s : streams) {
      if (s.fd < 0) continue;
      fds[count] = pollfd{s.fd, POLLIN, 0};
      which[count++] = &s;
    }
    if (count == 0) break;
    if (!program_ended) {
      const auto now = clock.now();
      if (run && run->cancelled()) {
        stopped_because = "ollama pull " + model + " cancelled";
      } else if (now - started >= config.pull_time_limit) {
        stopped_because = "ollama pull " + model + " did not finish within " +
                          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(config.pull_time_limit).count()) +
                          " s";
      } else if (now - last_output >= config.pull_stall_limit) {
        stopped_because = "ollama pull " + model + " printed nothing for " +
                          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(config.pull_stall_limit).count()) +
                          " s";
      }
      if (stopped_because) break;
    }
    // Once the program has ended, what it wrote is read without waiting;
    // a pipe still open then belongs to something it left behind.
    const int ready = ::poll(fds, count, program_ended ? 0 : POLL_INTERVAL_MS);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {
      if (program_ended) break;
      auto exited = try_wait(child);
      if (exited.is_ok() && exited->has_value()) {
        program_ended = true;
        kill_process_group(child);
      }
      continue;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      PullStream& s = *which[i];
      const ssize_t n = ::read(s.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (auto rest = s.splitter.finish()) report(s, std::move(*rest));
        ::close(s.fd);
        s.fd = -1;
        continue;
      }
      last_output = clock.now();
      for (auto& line : s.splitter.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) {
        report(s, std::move(line));
      }
    }
  }
  for (auto& s : streams) {
    if (s.fd >= 0) ::close(s.fd);
  }
  // A cancel kills the program at once, so its output may end before the
  // loop sees the cancel itself.
  if (!stopped_because && run && run->cancelled()) stopped_because = "ollama pull " + model + " cancelled";

  // The program is done with its output, or is being stopped: anything it
  // left in its group goes with it.
  kill_process_group(child);
  if (stopped_because) kill_and_reap(child);
  auto status = wait_for(child);
  if (run) run->release();
  if (stopped_because) {
    LOG.warn("{}", *stopped_because);
    if (events.error) events.error(*stopped_because);
    return err(*stopped_because);
  }
  if (status.is_err()) return err("Failed to wait for ollama pull: " + status.error());
  if (status->success()) {
    LOG.debug("ollama pull {} completed", model);
    if (events.done) events.done(model);
    return ok();
  }
  const std::string message = "ollama pull " + model + " failed (exit " + debug_option(status->code) + ")";
  if (events.error) events.error(message);
  return err(message);
}

Result<void> warmup_ollama_model(const std::string& model, const OllamaConfig& config) {
  LOG.debug("[ollama] warming up model: {}", model);
  nlohmann::ordered_json body{{"model", model},
                              {"messages", {{{"role", "user"}, {"content", "hi"}}}},
                              {"max_tokens", 1},
                              {"keep_alive", 300}};
  auto text = json_request_body(body);
  if (text.is_err()) return err("Cannot warm up the Ollama model: " + text.error());
  http::Request request;
  request.method = "POST";
  request.url = config.server_address + "/v1/chat/completions";
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = std::move(text).value();
  request.timeout = config.warmup_timeout;
  (void)http::send(request);
  LOG.debug("[ollama] warmup done for {}", model);
  return ok();
}

std::uint8_t pull_percentage(std::string_view line) {
  const auto percent = line.find('%');
  if (percent == std::string_view::npos) return 0;
  const auto blank = line.substr(0, percent).find_last_of(" \t");
  if (blank == std::string_view::npos) return 0;
  std::string_view number = line.substr(blank + 1, percent - blank - 1);
  while (!number.empty() && std::isspace(static_cast<unsigned char>(number.front()))) number.remove_prefix(1);
  while (!number.empty() && std::isspace(static_cast<unsigned char>(number.back()))) number.remove_suffix(1);
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  if (number.empty()) return 0;
  unsigned value = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return 0;
  }
  return static_cast<std::uint8_t>(value);
}

std::string strip_terminal_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\x1b') {
      out.push_back(c);
      continue;
    }
    if (i + 1 >= text.size()) break;
    const char kind = text[i + 1];
    if (kind == '[') {
      // CSI: parameters and intermediates up to a final byte 0x40..0x7E.
      std::size_t j = i + 2;
      while (j < text.size() && !(text[j] >= 0x40 && text[j] <= 0x7E)) ++j;
      i = j;
    } else if (kind == ']') {
      // OSC: up to BEL or ESC "\".
      std::size_t j = i + 2;
      while (j < text.size() && text[j] != '\a' && !(text[j] == '\x1b' && j + 1 < text.size() && text[j + 1] == '\\')) ++j;
      i = (j < text.size() && text[j] == '\x1b') ? j + 1 : j;
    } else {
      i += 1;  // a two-byte escape
    }
  }
  return out;
}

std::string PullLineSplitter::take_line() {
  std::string line(unicode::utf8_prefix(pending_, max_line_bytes_));
  pending_.clear();
  return line;
}

std::vector<std::string> PullLineSplitter::feed(std::string_view bytes) {
  std::vector<std::string> lines;
  for (char c : bytes) {
    if (c == '\n' || c == '\r') {
      if (!pending_.empty()) lines.push_back(take_line());
    } else if (pending_.size() < max_line_bytes_ + 4) {
      // A few bytes past the bound let the cut find the end of the last
      // whole character.
      pending_.push_back(c);
    }
  }
  return lines;
}

std::optional<std::string> PullLineSplitter::finish() {
  if (pending_.empty()) return std::nullopt;
  return take_line();
}

const catalogue::NamedType& ollama_model_info_type() {
  static const catalogue::NamedType TYPE{
      "OllamaModelInfo", "", {"src/llm/ollama.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("OllamaModelInfo", {
            {"name", catalogue::string_type()},
            {"size_gb", catalogue::primitive(catalogue::PrimitiveKind::F32)},
        });
      }};
  return TYPE;
}

const catalogue::NamedType& ollama_status_type() {
  static const catalogue::NamedType TYPE{
      "OllamaStatus", "", {"src/llm/ollama.h"}, [](catalogue::TypeRegistry& registry) {
        return catalogue::record_definition("OllamaStatus", {
            {"available", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"models", catalogue::list_of(catalogue::describe_reference(registry, ollama_model_info_type()))},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::llm::ollama
