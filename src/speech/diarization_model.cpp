/*
 * Hands out the model file after one pass under a process-wide lock. A stored file is hashed and
 * returned when it matches; otherwise the bytes are streamed into memory, hashed, written under
 * the download name, synced and renamed. The digest check stands before the write, so this code
 * gives the model's name only to bytes that matched. Errors travel up as text that tells which
 * stage failed.
 */
#include "speech/diarization_model.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>

#include "common/debug_text.h"
#include "common/http/client.h"
#include "common/log.h"
#include "common/os_error.h"
#include "common/unique_fd.h"
#include "common/write_all.h"
#include "speech/model_download.h"
#include "security/sha256.h"

#ifndef BRINDLOW_SORTFORMER_MODEL_URL
#error "BRINDLOW_SORTFORMER_MODEL_URL comes from the build settings"
#endif
#ifndef BRINDLOW_SORTFORMER_MODEL_SHA256
#error "BRINDLOW_SORTFORMER_MODEL_SHA256 comes from the build settings"
#endif

namespace brindlow::speech {
namespace {

namespace fs = std::filesystem;

const logging::Logger LOG("brindlow_app_lib::commands::meetings");


// An exact text comparison: the computed digest is lower-case hex, so a build digest written in
// upper case would match no file.
Result<void> compare_digest(std::string_view expected, const std::string& computed) {
  if (computed == expected) return ok();
  return err("Diarization model SHA-256 mismatch: expected " + std::string(expected) + ", got " + computed);
}

// The model is fetched once and run on the device: only https, or plain
// http to this machine (the tests' hub), may serve it.
Result<void> check_download_url(const std::string& url) {
  auto parts = http::parse_url(url);
  if (parts.is_err()) return err("Failed to download diarization model: " + parts.error());
  if (parts->scheme == "https") return ok();
  if (parts->scheme == "http" && http::is_loopback_host(parts->host)) return ok();
  return err("Failed to download diarization model: the download address must use https: " + url);
}

// The handlers share the locals below by reference, and the checks after the transfer read them to
// choose the error text. The whole model is held in memory until it is verified.
Result<std::string> fetch_model_bytes(const DiarizationModelSource& source) {
  BRINDLOW_TRY(check_download_url(source.url));
  http::Request request;
  request.url = source.url;
  std::string body;
  bool head_seen = false;
  http::Response head;
  // Starts before the connection is made, so a host that does not answer at all counts as silent
  // too.
  Clock::SteadyTime last_byte = source.clock->now();
  bool stalled = false;
  http::StreamHandlers handlers;
  handlers.on_head = [&](const http::Response& response) {
    head_seen = true;
    // Kept for a refused status as well, so that its HTTP code can be reported later.
    head = response;
    last_byte = source.clock->now();
    return response.status >= 200 && response.status <= 299;
  };
  handlers.on_chunk = [&](std::string_view chunk) {
    body.append(chunk);
    last_byte = source.clock->now();
    return true;
  };
  handlers.is_cancelled = [&] {
    // With the default 60 s limit and the last bytes at 10 s, the first poll at or after 70 s
    // cancels. Each chunk restarts the count, so a slow but steady download may take longer than
    // the limit.
    stalled = source.clock->now() - last_byte >= source.stall_limit;
    return stalled;
  };
  auto sent = http::send_streaming(request, handlers);
  // Comes first, so an abandoned transfer is reported as silence whatever the client returned.
  if (stalled) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(source.stall_limit).count();
    return err("Failed to download diarization model: no data received for " + std::to_string(seconds) + " s");
  }
  if (sent.is_err()) {
    if (head_seen) return err("Failed to read diarization model bytes: " + sent.error());
    return err("Failed to download diarization model: " + sent.error());
  }
  if (head.status < 200 || head.status > 299) {
    return err("Diarization model download failed: HTTP " + http::status_text(head.status));
  }
  return body;
}

Result<void> write_whole(const fs::path& path, std::string_view bytes) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.valid()) return err(os_error_message(errno));
  if (const int e = write_all(fd.get(), bytes); e != 0) return err(os_error_message(e));
  // The rename that follows must never expose a file whose bytes are still
  // only in the page cache.
  if (::fsync(fd.get()) != 0) return err(os_error_message(errno));
  // Closed by hand because a close can still report a failed write, which a destructor could not
  // return.
  if (const int e = fd.close(); e != 0) return err(os_error_message(e));
  return ok();
}

// One provision at a time in the process: the download name is shared, so
// two writers could interleave and rename a mixed file into place.
std::mutex& provision_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::string_view default_sortformer_model_url() { return BRINDLOW_SORTFORMER_MODEL_URL; }
std::string_view default_sortformer_model_sha256() { return BRINDLOW_SORTFORMER_MODEL_SHA256; }

fs::path sortformer_model_path(const fs::path& data_dir) { return data_dir / SORTFORMER_MODEL_FILE_NAME; }

fs::path sortformer_download_path(const fs::path& model_path) {
  fs::path out = model_path;
  // Gives "diar_sortformer_4spk_v2.onnx.download" in the same folder, so the rename stays within
  // one file system.
  out.replace_extension("onnx.download");
  return out;
}

Result<void> verify_sortformer_model_bytes(std::string_view bytes, std::string_view expected) {
  return compare_digest(expected, security::sha256_hex(bytes));
}

Result<void> verify_sortformer_model_file(const fs::path& path, std::string_view expected) {
  auto computed = sha256_file_hex(path);
  if (computed.is_err()) return err("Failed to read diarization model for verification: " + computed.error());
  return compare_digest(expected, *computed);
}

Result<fs::path> provide_sortformer_model(const fs::path& model_path, const DiarizationModelSource& source) {
  if (source.sha256 == PLACEHOLDER_SHA256) {
    return err("Diarization model digest is not configured in this build (BRINDLOW_SORTFORMER_MODEL_SHA256)");
  }
  // Taken before the existence test, so a second caller waits and then finds the file the first
  // one stored.
  std::lock_guard lock(provision_mutex());
  std::error_code ec;
  if (fs::exists(model_path, ec)) {
    auto valid = verify_sortformer_model_file(model_path, source.sha256);
    if (valid.is_ok()) return model_path;
    LOG.warn("[diarization] Existing Sortformer model failed verification, redownloading: {}", valid.error());
    // A removal that fails is not reported: the rename below replaces a file still standing there.
    fs::remove(model_path, ec);
  }
  LOG.info("[diarization] Downloading Sortformer model to {}", debug_quoted(model_path.string()));
  auto bytes = fetch_model_bytes(source);
  if (bytes.is_err()) return std::move(bytes).take_error();
  BRINDLOW_TRY(verify_sortformer_model_bytes(*bytes, source.sha256));
  const fs::path download = sortformer_download_path(model_path);
  if (auto written = write_whole(download, *bytes); written.is_err()) {
    return err("Failed to save diarization model: " + written.error());
  }
  fs::rename(download, model_path, ec);
  if (ec) return err("Failed to finalize diarization model: " + ec.message());
  LOG.info("[diarization] Sortformer model saved ({} MB)", bytes->size() / 1'048'576);
  return model_path;
}

}  // namespace brindlow::speech
