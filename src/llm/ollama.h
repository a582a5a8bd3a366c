#pragma once
// The local Ollama installation as the front end manages it: is a server
// reachable and which models does it hold, start "ollama serve", pull a
// model with the user's "ollama" program, and load a model with a one-token
// chat request. The system never installs Ollama; it runs the program found
// in the application's PATH and talks to http://localhost:11434.
//
// Nothing is kept between calls; several calls may run at once on any
// threads. `pull_ollama_model` blocks until the program ends (run it on the
// blocking pool); `start_ollama_serve` leaves the server running and hands
// its child to a detached reaper thread, so it never lingers as a zombie.
// Log target: "brindlow_app_lib::llm::ollama".

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "llm/child_runs.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::json {
template <class T>
class Record;
}

namespace brindlow::llm::ollama {

inline constexpr const char* SERVER_ADDRESS = "http://localhost:11434";
inline constexpr const char* PROGRAM = "ollama";
inline constexpr const char* PULL_PROGRESS_EVENT = "ollama-pull-progress";
inline constexpr const char* PULL_DONE_EVENT = "ollama-pull-done";
inline constexpr const char* PULL_ERROR_EVENT = "ollama-pull-error";
inline constexpr std::string_view EMPTY_MODEL_NAME_MESSAGE = "Enter the name of an Ollama model to download";

struct OllamaModelInfo {
  std::string name;
  float size_gb = 0;  // bytes as f32 times 2^-30; 0 when unknown
  static const json::Record<OllamaModelInfo>& json_record();
};

struct OllamaStatus {
  bool available = false;
  std::vector<OllamaModelInfo> models;
  static const json::Record<OllamaStatus>& json_record();
};

// The longest progress label a pull reports; the rest of a longer output
// line is dropped (the program's lines are short, a flood is not progress).
inline constexpr std::size_t PULL_LINE_MAX_BYTES = 512;

struct OllamaConfig {
  std::string server_address = SERVER_ADDRESS;
  std::string program = PROGRAM;
  std::chrono::milliseconds status_timeout{3'000};
  std::chrono::milliseconds warmup_timeout{30'000};
  // A pull that prints nothing for this long is stuck; a slow one that
  // still prints is never cut off before `pull_time_limit`.
  std::chrono::milliseconds pull_stall_limit{600'000};
  std::chrono::milliseconds pull_time_limit{4 * 3'600'000};
  std::shared_ptr<Clock> clock = Clock::real();
};

// What a pull tells the front end; any member may be empty.
struct PullEvents {
  std::function<void(std::uint8_t pct, const std::string& label)> progress;
  std::function<void(const std::string& model)> done;
  std::function<void(const std::string& message)> error;
};

// Errors: only a client that cannot be built ("Failed to build HTTP
// client: "); an absent server or a bad reply is an answer.
Result<OllamaStatus> check_ollama_status(const OllamaConfig& config = {});

// "Ollama not found (tried \"ollama\"): <system text>" when it cannot start.
Result<void> start_ollama_serve(const OllamaConfig& config = {});

// Runs "ollama pull <model>" and reports each output line of either stream
// (at most PULL_LINE_MAX_BYTES of each). The pull ends with the program:
// whatever it left running in its process group is killed then, so a
// helper holding the output open cannot keep the pull alive. `run`, when
// given, holds the child while it runs, and its cancel ends the pull.
// The first progress event (0 %, an empty label) comes once the program
// runs. Errors: EMPTY_MODEL_NAME_MESSAGE for a blank name (nothing is run),
// a model name that starts with "-" (it would read as an option),
// "Ollama not found (tried \"ollama\"): ...", "Failed to wait for ollama
// pull: ...", "ollama pull <model> failed (exit Some(1))", "ollama pull
// <model> cancelled", "ollama pull <model> printed nothing for N s",
// "ollama pull <model> did not finish within N s" (each also sent as the
// error event).
Result<void> pull_ollama_model(const std::string& model, const PullEvents& events, const OllamaConfig& config = {},
                               ChildRun* run = nullptr);

// The request's own outcome is not reported.
Result<void> warmup_ollama_model(const std::string& model, const OllamaConfig& config = {});

// The percentage of one progress line: the number between the nearest blank
// or tab before the first "%" and that "%"; 0 when there is none or it is
// not a number from 0 to 255.
std::uint8_t pull_percentage(std::string_view line);

// Removes terminal control sequences (CSI, OSC, two-byte escapes) the
// program writes to redraw its progress bar.
std::string strip_terminal_escapes(std::string_view text);

// Cuts a byte stream into lines at "\n" and at "\r" (the progress bar
// rewrites its line with a bare carriage return); empty lines are dropped.
// A line keeps at most `max_line_bytes` (cut at a character boundary); the
// rest of it is dropped as it arrives.
class PullLineSplitter {
 public:
  explicit PullLineSplitter(std::size_t max_line_bytes = PULL_LINE_MAX_BYTES) : max_line_bytes_(max_line_bytes) {}
  std::vector<std::string> feed(std::string_view bytes);
  // The unterminated rest, if any.
  std::optional<std::string> finish();

 private:
  std::string take_line();

  std::size_t max_line_bytes_;
  std::string pending_;
};

// Descriptions for the front-end catalogue.
const catalogue::NamedType& ollama_model_info_type();
const catalogue::NamedType& ollama_status_type();

}  // namespace brindlow::llm::ollama
