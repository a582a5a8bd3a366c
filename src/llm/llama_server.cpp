/*
 * Installs a local llama-server with its model and runs it as a child process. ensure_llama_server
 * is the main path: it downloads, verifies and unpacks what is absent, then launches the program
 * and polls /health until it answers. start_for_transcription takes the same path in the
 * background and adds a warm-up request. LlamaServerState keeps the child and its stop signal
 * under one mutex, so a shutdown from another thread also ends the health wait. Since another
 * program could answer on the port, a healthy reply counts only when the recorded child holds the
 * listening socket.
 */
#include "llm/llama_server.h"

#include "common/catalogue/catalogue.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "common/debug_text.h"
#include "common/http/client.h"
#include "common/json/record.h"
#include "common/log.h"
#include "common/os_error.h"
#include "common/unique_fd.h"
#include "common/write_all.h"
#include "llm/request_body.h"
#include "security/sha256.h"

namespace brindlow::llm::llama_server {

namespace fs = std::filesystem;

namespace {

const logging::Logger LOG("brindlow_app_lib::llm::llama_server");

// Serves both as the entry name to look for in the archive and as the name of the installed file.
constexpr const char* BINARY_NAME = "llama-server";
constexpr const char* ARCHIVE_TEMP_NAME = "llama-server-download.tmp";
// The program is written here first and renamed once it is whole and
// executable: a half-extracted program must never count as installed.
constexpr const char* BINARY_TEMP_NAME = "llama-server.partial";

std::string base_url() { return std::string("http://") + SERVER_HOST + ":" + std::to_string(SERVER_PORT); }

std::string quoted_path(const fs::path& path) { return debug_quoted(path.string()); }

// The stat comes first so that a missing file gets a message of its own. The mode is then set
// outright, whatever it was before.
Result<void> make_executable(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return err("Stat failed: " + os_error_text(errno));
  if (::chmod(path.c_str(), 0755) != 0) return err("chmod failed: " + os_error_text(errno));
  return ok();
}

// Lets unique_ptr release the libarchive reader, and with it the open file, on every return path
// of extract_program.
struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::string archive_text(archive* a) {
  // libarchive may have no message and return null, from which a std::string must not be built.
  const char* text = archive_error_string(a);
  return text ? text : "unknown archive error";
}

// The last component of an entry's path when it is a plain name.
std::string last_component(const char* raw) {
  // "build/bin/llama-server" gives "llama-server", and so does the same path with a slash at its
  // end. A null path, "." and ".." give an empty string, which matches no program name.
  std::string_view path = raw ? raw : "";
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "." || name == "..") return {};
  return std::string(name);
}

// Writes the first regular-file entry named "llama-server" (at any depth)
// to `program`; the archive's folders are ignored and nothing else is
// written. No such entry: nothing is installed and no error is reported.
Result<void> extract_program(const fs::path& archive_path, const fs::path& program) {
  std::unique_ptr<archive, ArchiveFree> reader(archive_read_new());
  // Gzip and tar are the formats enabled, so another kind of archive ends in an error when it is
  // opened or its first header is read.
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_filename(reader.get(), archive_path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    return err("Failed to open tar.gz: " + archive_text(reader.get()));
  }
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) return ok();
    // libarchive's codes fall with severity. A warning still leaves a usable entry, so only the
    // codes below ARCHIVE_WARN stop the extraction.
    if (status < ARCHIVE_WARN) return err("Tar entry error: " + archive_text(reader.get()));
    // Only a regular file: a folder or link of that name holds no program.
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    if (last_component(archive_entry_pathname(entry)) != BINARY_NAME) continue;

    // Placed beside the final file so that the rename stays within one file system and replaces
    // the name in a single step.
    const fs::path partial = program.parent_path() / BINARY_TEMP_NAME;
    // O_TRUNC discards what an interrupted extraction left behind, and O_NOFOLLOW makes the open
    // fail if a symbolic link sits under this name.
    UniqueFd out(::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (out.get() < 0) return err("Failed to extract llama-server: " + os_error_text(errno));
    // Closes and removes the partial file; a program already installed under the final name is
    // left as it was.
    auto fail = [&](std::string message) -> Result<void> {
      out.reset();
      std::error_code ignored;
      fs::remove(partial, ignored);
      return err(std::move(message));
    };
    char block[64 * 1024];
    for (;;) {
      const la_ssize_t n = archive_read_data(reader.get(), block, sizeof block);
      if (n == 0) break;
      if (n < 0) return fail("Failed to extract llama-server: " + archive_text(reader.get()));
      auto written = try_write_all(out.get(), std::string_view(block, static_cast<std::size_t>(n)));
      if (written.is_err()) return fail("Failed to extract llama-server: " + written.error());
    }
    // Flushed before the rename, so that a power loss does not leave the final name on a file
    // whose data never reached the disk.
    if (::fsync(out.get()) != 0) return fail("Failed to extract llama-server: " + os_error_text(errno));
    // Closed before the file gets its final name: Linux refuses to execute a file that is still
    // open for writing.
    out.reset();
    auto mode = make_executable(partial);
    if (mode.is_err()) return fail(mode.error());
    std::error_code ec;
    fs::rename(partial, program, ec);
    if (ec) return fail("Failed to extract llama-server: " + os_error_text(ec));
    return ok();
  }
}

// Presence is the whole test: content and type are not examined, and a failing stat counts as
// absent. The installers therefore give a file its final name as their last step.
bool exists(const std::optional<fs::path>& path) {
  if (!path) return false;
  struct stat st {};
  return ::stat(path->c_str(), &st) == 0;
}

std::string mib_label(const std::string& kind, std::uint64_t received, std::uint64_t total) {
  // The shift by 20 divides by 1,048,576 and rounds down, so 5,000,000 bytes show as 4 MB. A kind
  // other than "model" is labelled as the engine.
  const char* name = kind == "model" ? "Mod\xC3\xA8le" : "Moteur";
  return std::string(name) + " " + std::to_string(received >> 20) + " MB / " + std::to_string(total >> 20) + " MB";
}

bool is_hex64(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The expected digest in lower case, or the refusal.
Result<std::string> expected_digest(const std::optional<std::string>& given, const std::string& kind) {
  // An absent digest and a blank one are refused alike. Surrounding white space is dropped and
  // capitals are lowered before is_hex64, which accepts lower case alone.
  std::string text = given.value_or("");
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return err(kind + " download is missing expected SHA-256");
  // The length is last - first + 1: for " ab " first is 1 and last is 2, so substr(1, 2) keeps
  // "ab".
  text = text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (!is_hex64(text)) return err(kind + " download has an invalid expected SHA-256");
  return text;
}

}  // namespace

const json::Record<LlamaServerStatus>& LlamaServerStatus::json_record() {
  static const json::Record<LlamaServerStatus> RECORD("LlamaServerStatus", {
      json::required("binary_ready", &LlamaServerStatus::binary_ready),
      json::required("model_ready", &LlamaServerStatus::model_ready),
      json::required("server_running", &LlamaServerStatus::server_running),
      json::required("port", &LlamaServerStatus::port),
  });
  return RECORD;
}

std::optional<fs::path> llm_data_dir(const AppPaths& paths) {
  // Without either folder there is no data directory. binary_path and model_path then give
  // nullopt, the readiness checks say false and the installers refuse to start.
  if (paths.home_dir.empty() || paths.data_dir.empty()) return std::nullopt;
  return paths.data_dir / "brindlow-llm";
}

std::string archive_url_for_build() {
  return std::string(BRINDLOW_LLAMA_RELEASE_BASE_URL) + "/" + RELEASE_TAG + "/" + BRINDLOW_LLAMA_SERVER_ASSET;
}

LlamaServerConfig LlamaServerConfig::for_build(const AppPaths& paths) {
  LlamaServerConfig config;
  config.data_dir = llm_data_dir(paths);
  config.archive_url = archive_url_for_build();
  config.archive_sha256 = BRINDLOW_LLAMA_SERVER_SHA256;
  config.model_url = BRINDLOW_LLAMA_MODEL_URL;
  config.model_sha256 = BRINDLOW_LLAMA_MODEL_SHA256;
  return config;
}

// ---- LlamaServerState ----

void LlamaServerState::store(ChildProcess child) {
  // Held through the kill and the reap, so other members wait until the former child is gone and
  // never see two children.
  std::lock_guard lock(mutex_);
  if (child_) {
    kill_and_reap(*child_);
    // Wakes whoever still waits on the former child; that waiter's shared_ptr keeps the old signal
    // alive after it is replaced below.
    stop_->request_stop();
  }
  child_ = child;
  // A signal that has been set belongs to a child that was stopped, so the new child gets a fresh
  // one.
  stop_ = std::make_shared<StopSignal>();
}

std::shared_ptr<StopSignal> LlamaServerState::stop_signal() const {
  std::lock_guard lock(mutex_);
  return stop_;
}

// Hands out an exit status once: the child is forgotten as soon as it has been collected. On a
// wait error it stays held and can be asked about again. Nullopt means that it still runs or that
// none is held.
Result<std::optional<ExitStatus>> LlamaServerState::take_if_exited() {
  std::lock_guard lock(mutex_);
  if (!child_) return std::optional<ExitStatus>();
  auto status = try_wait(*child_);
  if (status.is_err()) return status;
  if (*status) child_.reset();
  return status;
}

bool LlamaServerState::holds_child() const {
  std::lock_guard lock(mutex_);
  return child_.has_value();
}

std::optional<pid_t> LlamaServerState::child_pid() const {
  std::lock_guard lock(mutex_);
  if (!child_) return std::nullopt;
  return child_->pid;
}

void LlamaServerState::shutdown() {
  std::lock_guard lock(mutex_);
  if (!child_) return;
  ChildProcess child = *child_;
  // Forgotten first, but under the same lock, so no other member can see the child half stopped.
  child_.reset();
  kill_and_reap(child);
  // Set after the reap: a waiter that sees the stop knows the process has ended. Without a child
  // the early return above leaves the signal alone.
  stop_->request_stop();
  LOG.info("[llama-server] server stopped");
}

// ---- LlamaServer ----

LlamaServer::LlamaServer(LlamaServerConfig config, std::shared_ptr<LlamaServerState> state, ProgressSink progress)
    : config_(std::move(config)), state_(std::move(state)), progress_(std::move(progress)) {
  // A caller may pass no state or clock; the other members use both without a null test.
  if (!state_) state_ = std::make_shared<LlamaServerState>();
  if (!config_.clock) config_.clock = Clock::real();
}

void LlamaServer::emit(std::string step, std::uint8_t pct, std::string label) const {
  if (progress_) progress_(SetupProgress{std::move(step), pct, std::move(label)});
}

std::optional<fs::path> LlamaServer::binary_path() const {
  if (!config_.data_dir) return std::nullopt;
  return *config_.data_dir / BINARY_NAME;
}

std::optional<fs::path> LlamaServer::model_path() const {
  if (!config_.data_dir) return std::nullopt;
  return *config_.data_dir / "models" / MODEL_FILE_NAME;
}

bool LlamaServer::is_binary_ready() const { return exists(binary_path()); }
bool LlamaServer::is_model_ready() const { return exists(model_path()); }

// A refused connection, a timeout and a status outside 200 to 299 all count as not healthy. The
// reply does not prove whose server answered, so callers combine this with port_holder.
bool LlamaServer::is_server_healthy() const {
  http::Request request;
  request.url = base_url() + "/health";
  request.timeout = config_.health_timeout;
  request.connect_timeout = config_.health_timeout;
  auto reply = http::send(request);
  return reply.is_ok() && reply->status >= 200 && reply->status <= 299;
}

PortListener LlamaServer::port_holder() const {
  // With no child the pid becomes -1, and then any listener on the port is reported as Other.
  return port_listener(SERVER_PORT, state_->child_pid().value_or(-1));
}

std::string port_taken_message() {
  return "Port " + std::to_string(SERVER_PORT) + " on " + SERVER_HOST +
         " is taken by another program, so the local language model cannot run there: close that program and "
         "try again";
}

// Streams the URL into a temporary file, hashes that file, and gives it the destination name only
// when the digest matches. The handlers report a failure by filling `failure` and returning false,
// which ends the transfer. fallback_total serves the progress display when the server names no
// length.
Result<void> LlamaServer::download_with_progress(const std::string& url, const fs::path& destination,
                                                 const std::optional<std::string>& expected_sha256,
                                                 const std::string& kind, std::uint64_t fallback_total) {
  std::error_code ec;
  fs::create_directories(destination.parent_path(), ec);
  if (ec) return err("Failed to create directory: " + os_error_text(ec));
  // A build without a usable digest could never install the file; say so
  // before fetching hundreds of megabytes.
  auto expected = expected_digest(expected_sha256, kind);
  if (expected.is_err()) return std::move(expected).take_error();

  fs::path temp = destination;
  // "model.gguf" would become "model.tmp". The archive's name already ends in .tmp, so there temp
  // equals destination and the rename below is skipped.
  temp.replace_extension("tmp");

  http::Request request;
  request.url = url;
  UniqueFd file;
  std::string failure;
  // Never 0, here or after the head, because on_chunk divides by it.
  std::uint64_t total = 1;
  std::uint64_t received = 0;
  std::uint8_t last_pct = 0;
  bool head_seen = false;
  bool stalled = false;
  Clock& clock = *config_.clock;
  // Starts now, so the stall limit also covers the time before the first reply.
  auto last_data = clock.now();

  http::StreamHandlers handlers;
  handlers.on_head = [&](const http::Response& head) {
    head_seen = true;
    last_data = clock.now();
    if (head.status < 200 || head.status > 299) {
      failure = "HTTP " + http::status_text(head.status) + " downloading " + url;
      return false;
    }
    total = head.content_length().value_or(fallback_total);
    if (total == 0) total = 1;
    // Truncates: a leftover from an earlier attempt is overwritten, not resumed.
    file.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) {
      failure = "Failed to create temp file: " + os_error_text(errno);
      return false;
    }
    return true;
  };
  handlers.on_chunk = [&](std::string_view chunk) {
    last_data = clock.now();
    auto written = try_write_all(file.get(), std::string_view(chunk.data(), chunk.size()));
    if (written.is_err()) {
      failure = "Write error: " + written.error();
      return false;
    }
    received += chunk.size();
    // An estimated total can be too small, so the value is capped before it is narrowed to eight
    // bits, where 300 would wrap to 44. 99 is the ceiling because 100 is sent with "done".
    const auto pct = static_cast<std::uint8_t>(std::min<std::uint64_t>(received * 100 / total, 99));
    // Reports a change of percentage, not every chunk. 0 is not reported here; the installers have
    // already sent it.
    if (pct != last_pct) {
      last_pct = pct;
      emit(kind, pct, mib_label(kind, received, total));
    }
    return true;
  };
  handlers.is_cancelled = [&] {
    // Measures the silence since the last data, not the whole duration, so a slow download goes on
    // as long as bytes keep arriving.
    stalled = clock.now() - last_data >= config_.download_stall_limit;
    return stalled;
  };
  auto outcome = http::send_streaming(request, handlers);
  // Looked at before the outcome, because the handler's own message says more than a transfer that
  // merely ended early.
  if (!failure.empty()) return err(failure);
  const std::string stall_text =
      "no data received for " + std::to_string(config_.download_stall_limit.count() / 1000) + " s";
  if (outcome.is_err()) return err((head_seen ? "Stream error: " : "Download failed: ") + outcome.error());
  if (outcome->end == http::StreamEnd::Cancelled) {
    return err((head_seen ? "Stream error: " : "Download failed: ") + stall_text);
  }
  if (file.get() < 0) {
    // An empty body: the head arrived at the end, the file is made now.
    file.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) return err("Failed to create temp file: " + os_error_text(errno));
  }
  // Flushed and closed before the check, so that the digest is computed from the finished file and
  // not from the chunks as they passed.
  if (::fsync(file.get()) != 0) return err("Write error: " + os_error_text(errno));
  file.reset();

  // From here on a failure removes the temporary file, so that an unverified download does not
  // stay behind.
  auto discard = [&](std::string message) -> Result<void> {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return err(std::move(message));
  };
  UniqueFd reader(::open(temp.c_str(), O_RDONLY | O_CLOEXEC));
  if (reader.get() < 0) {
    return discard("Failed to read " + kind + " download for verification: " + os_error_text(errno));
  }
  auto computed = security::sha256_hex_of_fd(reader.get());
  reader.reset();
  if (computed.is_err()) return discard("Failed to read " + kind + " download for verification: " + computed.error());
  if (*computed != *expected) {
    return discard(kind + " download SHA-256 mismatch: expected " + *expected + ", got " + *computed);
  }
  // When both names are the same, the verified file is already in place.
  if (temp != destination) {
    fs::rename(temp, destination, ec);
    if (ec) return err("Rename failed: " + os_error_text(ec));
  }
  if (kind == "binary") return make_executable(destination);
  return ok();
}

Result<void> LlamaServer::install_binary() {
  const std::string url = config_.archive_url;
  auto program = binary_path();
  if (!program) return err("Cannot resolve binary path");
  LOG.info("[llama-server] downloading binary from {}", url);
  emit("binary", 0, "T\xC3\xA9l\xC3\xA9" "chargement du moteur LLM\xE2\x80\xA6");
  const fs::path folder = program->parent_path();
  if (folder.empty()) return err("Cannot resolve binary directory");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return err("Failed to create directory: " + os_error_text(ec));
  const fs::path archive_path = folder / ARCHIVE_TEMP_NAME;
  // The archive goes through the same verified download as the model, under a temporary name in
  // the program's own folder.
  auto downloaded = download_with_progress(url, archive_path, config_.archive_sha256, "binary", ARCHIVE_FALLBACK_BYTES);
  if (downloaded.is_err()) return downloaded;
  auto extracted = extract_program(archive_path, *program);
  if (extracted.is_err()) return extracted;
  // The archive is no longer needed. A failed removal lands in ec and is not reported, since the
  // next download would overwrite the file.
  fs::remove(archive_path, ec);
  LOG.info("[llama-server] binary extracted to {}", quoted_path(*program));
  LOG.info("[llama-server] binary ready at {}", quoted_path(*program));
  return ok();
}

Result<void> LlamaServer::install_model() {
  auto path = model_path();
  if (!path) return err("Cannot resolve model path");
  LOG.info("[llama-server] downloading model from {}", config_.model_url);
  emit("model", 0, "T\xC3\xA9l\xC3\xA9" "chargement du mod\xC3\xA8le (~394 MB)\xE2\x80\xA6");
  // Writes straight to the final model path, which download_with_progress fills only after the
  // digest matched.
  auto downloaded = download_with_progress(config_.model_url, *path, config_.model_sha256, "model", MODEL_FALLBACK_BYTES);
  if (downloaded.is_err()) return downloaded;
  LOG.info("[llama-server] model ready at {}", quoted_path(*path));
  return ok();
}

Result<std::uint16_t> LlamaServer::ensure_llama_server() {
  {
    // Concurrent calls never fetch or unpack the same file twice: a waiting
    // call finds both files in place when it gets the lock.
    std::lock_guard setup(setup_mutex_);
    // Tested under the lock, which is what lets a waiting call skip the work. A failed install
    // returns here and releases the lock, so a later call tries again.
    if (!is_binary_ready()) BRINDLOW_TRY(install_binary());
    if (!is_model_ready()) BRINDLOW_TRY(install_model());
  }
  // Held through the launch and the health wait: a second caller waits and
  // then finds the first one's server healthy.
  std::lock_guard launch(launch_mutex_);
  if (is_server_healthy()) {
    // Anything on the port may answer /health; only the child this
    // application started is its server.
    if (port_holder() != PortListener::Process) {
      LOG.warn("[llama-server] {}", port_taken_message());
      return err(port_taken_message());
    }
    LOG.debug("[llama-server] already healthy, skipping start");
    emit("done", 100, "Moteur LLM pr\xC3\xAAt");
    return SERVER_PORT;
  }
  return launch_and_wait();
}

// Expects launch_mutex_ to be held, as ensure_llama_server does, so that two launches cannot
// replace each other's child. Ends with the port, or with an error when the child was stopped,
// exited, or did not become healthy in time.
Result<std::uint16_t> LlamaServer::launch_and_wait() {
  emit("starting", 99, "D\xC3\xA9marrage du moteur\xE2\x80\xA6");
  auto program = binary_path();
  if (!program) return err("Cannot resolve binary path");
  auto model = model_path();
  if (!model) return err("Cannot resolve model path");

  // A child we still own is not healthy (it would have answered above):
  // stop and reap it so it neither holds the port nor runs on unowned.
  state_->shutdown();
  // What listens now is another program's: a child launched beside it
  // could not take the port and would only be reported as crashed.
  if (port_listener(SERVER_PORT, -1) != PortListener::None) {
    LOG.warn("[llama-server] {}", port_taken_message());
    return err(port_taken_message());
  }

  const std::string model_text = model->string();
  // Host and port must be the constants that base_url and the port checks use; with others the
  // health wait would poll an address the child does not serve. "-ngl 0" offloads no model layers
  // to the GPU.
  const std::vector<std::string> args = {
      "--host", SERVER_HOST, "--port", std::to_string(SERVER_PORT), "--model", model_text,
      "--ctx-size", "768", "--threads", "4", "--n-predict", "256", "-ngl", "0", "--parallel", "1",
      "--chat-template-kwargs", R"({"enable_thinking":false})"};
  // The default options connect all three streams to the null device and skip the PATH lookup, as
  // the path is complete. The exit status is therefore the one trace of a failed start.
  auto spawned = spawn_child(program->string(), args, SpawnOptions{});
  if (spawned.is_err()) return err("Failed to start llama-server: " + spawned.error());
  state_->store(spawned->child);
  // Fetched after store, which creates this child's signal; fetched earlier it would be the former
  // child's. A shutdown between the two lines is still noticed, because it sets this same signal.
  const std::shared_ptr<StopSignal> stopped = state_->stop_signal();

  const auto interval_ms = config_.health_poll_interval.count();
  for (int n = 0; n < config_.max_health_polls; ++n) {
    // Sleeps before the first check. The second test catches a stop that arrives just as the sleep
    // ends.
    if (!config_.clock->sleep_unless_stopped(config_.health_poll_interval, *stopped) || stopped->stop_requested()) {
      LOG.info("[llama-server] stopped during the health wait");
      return err("llama-server was stopped before it became healthy");
    }
    // Another program may have taken the port since the check above, so the holder is tested again
    // with each healthy reply.
    if (is_server_healthy() && port_holder() == PortListener::Process) {
      // Counts the sleeps and not the time the health requests took: with a 500 ms interval, n = 3
      // reports 2000 ms.
      LOG.info("[llama-server] healthy after {}ms", interval_ms * n + interval_ms);
      emit("done", 100, "Moteur LLM pr\xC3\xAAt \xE2\x9C\x93");
      return SERVER_PORT;
    }
    // Reports a crash at the next poll instead of waiting out the limit. After a shutdown there is
    // no child and the result is empty; the following sleep then ends the loop.
    auto exited = state_->take_if_exited();
    if (exited.is_err()) {
      // A wait error does not prove that the child has ended, so polling goes on.
      LOG.warn("[llama-server] try_wait error: {}", exited.error());
    } else if (*exited) {
      const std::string status = (*exited)->text();
      LOG.warn("[llama-server] process exited with {}", status);
      return err("llama-server crashed at startup (" + status + ")");
    }
  }
  const auto waited_ms = interval_ms * config_.max_health_polls;
  LOG.warn("[llama-server] not healthy after {}ms, stopping it", waited_ms);
  // Otherwise the child would run on and hold the port after the caller was told that the start
  // had failed.
  state_->shutdown();
  return err("llama-server did not become healthy within " + std::to_string(waited_ms) + "ms");
}

void LlamaServer::send_warmup() const {
  // The library reads a list of pairs led by strings as an object; the extra braces around the
  // message make "messages" an array holding that one object.
  nlohmann::ordered_json body{{"model", WARMUP_MODEL},
                              {"messages", {{{"role", "user"}, {"content", "hi"}}}},
                              {"max_tokens", 1}};
  http::Request request;
  request.method = "POST";
  request.url = base_url() + "/v1/chat/completions";
  request.headers.push_back({"Content-Type", "application/json"});
  auto text = json_request_body(body);
  if (text.is_err()) {
    LOG.warn("[llama-server] warmup not sent: {}", text.error());
    return;
  }
  request.body = std::move(text).value();
  // The reply is ignored, but the call blocks until it arrives or this timeout passes, so it
  // belongs on a background thread.
  request.timeout = config_.warmup_timeout;
  (void)http::send(request);
}

void LlamaServer::start_for_transcription(const std::function<void(std::function<void()>)>& spawn) {
  // Returns quietly when a file is missing, so that a transcription does not set off a large
  // download.
  if (!is_binary_ready() || !is_model_ready()) return;
  // The task may outlive the caller's reference, so it holds one of its own. This needs the
  // LlamaServer to be owned by a shared_ptr; otherwise shared_from_this throws.
  auto self = shared_from_this();
  spawn([self] {
    auto port = self->ensure_llama_server();
    if (port.is_err()) {
      LOG.warn("[llama-server] start_for_transcription failed: {}", port.error());
      return;
    }
    self->send_warmup();
  });
}

LlamaServerStatus LlamaServer::status() const {
  LlamaServerStatus status;
  status.binary_ready = is_binary_ready();
  status.model_ready = is_model_ready();
  // The descriptor scan in port_holder runs only after a healthy reply. With a silent listener on
  // the port this call can take as long as the health timeout.
  status.server_running = is_server_healthy() && port_holder() == PortListener::Process;
  return status;
}

const catalogue::NamedType& llama_server_status_type() {
  static const catalogue::NamedType TYPE{
      "LlamaServerStatus", "", {"src/llm/llama_server.h"}, [](catalogue::TypeRegistry& registry) {
        // The names and kinds must stay in step with json_record above, which writes the same four
        // fields.
        return catalogue::record_definition("LlamaServerStatus", {
            {"binary_ready", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"model_ready", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"server_running", catalogue::primitive(catalogue::PrimitiveKind::Bool)},
            {"port", catalogue::primitive(catalogue::PrimitiveKind::U16)},
        });
      }};
  return TYPE;
}

}  // namespace brindlow::llm::llama_server
