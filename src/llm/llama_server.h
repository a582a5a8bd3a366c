#pragma once
// The local language-model server: a downloaded "llama-server" program and
// a small model, both pinned by SHA-256, installed under the application
// data folder's "brindlow-llm" and run as a child process on 127.0.0.1:8788.
//
// `LlamaServer` holds everything one application needs for it: the
// settings of the build (addresses, digests), the setup lock, the launch
// lock and the `LlamaServerState` slot that owns the child. Start-up makes
// one and registers it; tests make their own.
//
// Lock order: setup lock, then launch lock, then the state's mutex. The
// setup lock covers the downloads and installation; the launch lock covers
// the health check, the launch and the health wait, so two callers never
// launch two servers. The state's mutex is held only to store, check or
// stop the child and is never held while another lock is taken.
//
// Files appear under their final names only after a verified download (and,
// for the program, after it was extracted to a temporary name and made
// executable), so the readiness tests never see a partial file.
//
// Thread-safety: every member may be called from any thread. Calls block on
// the network, the disk and the child; run them on the blocking pool.
// Log target: "brindlow_app_lib::llm::llama_server".

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/app_paths.h"
#include "common/clock.h"
#include "common/result.h"
#include "llm/child_process.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::json {
template <class T>
class Record;
}

namespace brindlow::llm::llama_server {

inline constexpr const char* SERVER_HOST = "127.0.0.1";
inline constexpr std::uint16_t SERVER_PORT = 8788;
inline constexpr const char* RELEASE_TAG = "b8849";
inline constexpr const char* MODEL_FILE_NAME = "qwen3-0.6b-q4_k_m.gguf";
inline constexpr const char* MODEL_SOURCE_FILE = "Qwen3-0.6B-Q4_K_M.gguf";
inline constexpr std::uint64_t ARCHIVE_FALLBACK_BYTES = 31'457'280;  // 30 MiB
inline constexpr std::uint64_t MODEL_FALLBACK_BYTES = 471'859'200;   // 450 MiB
inline constexpr const char* PROGRESS_EVENT = "llm-setup-progress";
inline constexpr const char* WARMUP_MODEL = "qwen3:0.6b";

// One "llm-setup-progress" payload.
struct SetupProgress {
  std::string step;
  std::uint8_t pct = 0;
  std::string label;
  bool operator==(const SetupProgress&) const = default;
};
using ProgressSink = std::function<void(const SetupProgress&)>;

// The answer of "check_llama_server_status".
struct LlamaServerStatus {
  bool binary_ready = false;
  bool model_ready = false;
  bool server_running = false;  // the server this application started answers
  std::uint16_t port = SERVER_PORT;
  static const json::Record<LlamaServerStatus>& json_record();
};

struct LlamaServerConfig {
  // `llm_data_dir`; nullopt when the home folder is unknown.
  std::optional<std::filesystem::path> data_dir;
  std::string archive_url;
  std::string archive_sha256;  // empty: the build has none, downloads are refused
  std::string model_url;
  std::string model_sha256;
  std::chrono::milliseconds health_poll_interval{500};
  std::chrono::milliseconds health_timeout{500};
  // The health wait gives up after this many polls (60 s at 500 ms): a 0.6B
  // model on four threads is ready in seconds, and a server that neither
  // answers nor exits must not hold a dictation's task for ever.
  int max_health_polls = 120;
  std::chrono::milliseconds warmup_timeout{10'000};
  // A download fails when no byte arrives for this long; a slow but
  // moving transfer is never cut off.
  std::chrono::milliseconds download_stall_limit{600'000};
  std::shared_ptr<Clock> clock = Clock::real();

  // The build's addresses and digests, under `paths.data_dir`.
  static LlamaServerConfig for_build(const AppPaths& paths);
};

// "Port 8788 on 127.0.0.1 is taken by another program, so the local
// language model cannot run there: close that program and try again".
std::string port_taken_message();

// The data folder's "brindlow-llm"; nullopt when `paths` knows no home.
std::optional<std::filesystem::path> llm_data_dir(const AppPaths& paths);
// The build's archive address: the release-download location of the tag
// and the asset named by the build.
std::string archive_url_for_build();

// The slot owning the running server child. Registered empty at start-up.
class LlamaServerState {
 public:
  // Takes ownership of a launched child. A child still held is stopped and
  // reaped first, so no server ever runs unowned.
  void store(ChildProcess child);
  // The held child's exit, collected without blocking (the slot is emptied
  // when it has exited); nullopt while it runs or when the slot is empty.
  // The error is the system's text of a failed check.
  Result<std::optional<ExitStatus>> take_if_exited();
  bool holds_child() const;
  // The held child's process id, for tests and diagnostics.
  std::optional<pid_t> child_pid() const;
  // Stops (SIGKILL to its process group) and reaps the held child; logs
  // "[llama-server] server stopped" when there was one. Blocks until the
  // child is reaped. A health wait on that child ends with it.
  void shutdown();
  // Set by the shutdown of the child held now (a fresh one with each
  // `store`): what a health wait sleeps on.
  std::shared_ptr<StopSignal> stop_signal() const;

 private:
  mutable std::mutex mutex_;
  std::optional<ChildProcess> child_;
  std::shared_ptr<StopSignal> stop_ = std::make_shared<StopSignal>();
};

class LlamaServer : public std::enable_shared_from_this<LlamaServer> {
 public:
  LlamaServer(LlamaServerConfig config, std::shared_ptr<LlamaServerState> state, ProgressSink progress);

  const LlamaServerConfig& config() const { return config_; }
  const std::shared_ptr<LlamaServerState>& state() const { return state_; }

  std::optional<std::filesystem::path> binary_path() const;
  std::optional<std::filesystem::path> model_path() const;
  bool is_binary_ready() const;
  bool is_model_ready() const;
  // One GET of /health within `health_timeout`; true for a 2xx answer,
  // from whatever listens on the port.
  bool is_server_healthy() const;
  // Who holds the port's listener: the child held by the state, another
  // program, or nobody.
  PortListener port_holder() const;

  // Streams `url` to `destination` (through its ".tmp" sibling), checks the
  // digest and renames. `kind` is "binary" or "model".
  Result<void> download_with_progress(const std::string& url, const std::filesystem::path& destination,
                                      const std::optional<std::string>& expected_sha256, const std::string& kind,
                                      std::uint64_t fallback_total);

  // Installs what is missing, launches the server unless the one it
  // started answers, and waits for it to be healthy. Returns the port.
  // Error port_taken_message() when another program listens on the port
  // (whether or not it answers /health); nothing is launched then. A stop of the state
  // during the wait ends it: "llama-server was stopped before it became
  // healthy".
  Result<std::uint16_t> ensure_llama_server();

  // When both files are installed, hands `ensure_llama_server` and the
  // warm-up request to `spawn` and returns; otherwise does nothing.
  void start_for_transcription(const std::function<void(std::function<void()>)>& spawn);

  LlamaServerStatus status() const;

 private:
  void emit(std::string step, std::uint8_t pct, std::string label) const;
  Result<void> install_binary();
  Result<void> install_model();
  Result<std::uint16_t> launch_and_wait();
  void send_warmup() const;

  LlamaServerConfig config_;
  std::shared_ptr<LlamaServerState> state_;
  ProgressSink progress_;
  std::mutex setup_mutex_;
  std::mutex launch_mutex_;
};

// Descriptions for the front-end catalogue.
const catalogue::NamedType& llama_server_status_type();

}  // namespace brindlow::llm::llama_server
