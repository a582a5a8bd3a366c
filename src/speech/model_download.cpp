#include "speech/model_download.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "common/log.h"
#include "common/os_error.h"
#include "common/unicode.h"
#include "common/unique_fd.h"
#include "common/write_all.h"
#include "security/sha256.h"
#include "settings/builtin_post_process.h"

namespace brindlow::speech {
namespace fs = std::filesystem;

namespace {

const logging::Logger LOG("brindlow_app_lib::managers::model");

constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(100);
constexpr std::size_t READ_BLOCK_BYTES = 1 << 20;


std::string json_string(const std::string& text) { return json::to_compact(text); }

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

void remove_all_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// Plain-name components of an archive entry name, or nothing when the name
// is unsafe: absolute, starting with ".", or holding "..".
std::optional<std::vector<std::string>> safe_components(std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  bool first = true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (part == ".") {
      if (first) return std::nullopt;
      continue;
    }
    if (part == "..") return std::nullopt;
    parts.emplace_back(part);
    first = false;
  }
  return parts;
}

struct ArchiveReadDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct ArchiveWriteDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};

std::string archive_text(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown archive error";
}

}  // namespace

// ------------------------------------------------------------------ records

const json::Record<DownloadProgress>& DownloadProgress::json_record() {
  using P = DownloadProgress;
  static const json::Record<P> RECORD("DownloadProgress", {
      json::required("model_id", &P::model_id),
      json::required("downloaded", &P::downloaded),
      json::required("total", &P::total),
      json::required("percentage", &P::percentage),
  });
  return RECORD;
}

// ------------------------------------------------------------------ checks

Result<void> verify_response_etag(const ModelInfo& model, const http::Response& response) {
  if (!model.expected_etag) return ok();
  auto value = response.header_text("ETag");
  if (!value) return err("Missing ETag header for " + model.id);
  const std::string trimmed(unicode::trim_white_space(*value));
  if (trimmed != *model.expected_etag) {
    return err("ETag mismatch for " + model.id + ": expected " + *model.expected_etag + ", got " + trimmed);
  }
  return ok();
}

Result<std::string> sha256_file_hex(const fs::path& path) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return err(os_error_message(errno));
  return security::sha256_hex_of_fd(file.get());
}

Result<void> verify_file_sha256(const ModelInfo& model, const fs::path& path) {
  if (!model.expected_sha256) return err("Model '" + model.id + "' is missing expected_sha256");
  std::string expected(unicode::trim_white_space(*model.expected_sha256));
  for (char& c : expected) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const bool well_formed = expected.size() == 64 && expected.find_first_not_of("0123456789abcdef") == std::string::npos;
  if (!well_formed) return err("Model '" + model.id + "' has an invalid expected_sha256 value");
  auto actual = sha256_file_hex(path);
  BRINDLOW_TRY(actual);
  if (*actual != expected) return err("SHA-256 mismatch for " + model.id + ": expected " + expected + ", got " + *actual);
  return ok();
}

std::string download_stalled_message(const std::string& model_id) {
  return "Download of model " + model_id + " stopped: the server sent nothing for " +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(DOWNLOAD_STALL_LIMIT).count()) +
         " seconds. What was received is kept, and the next download continues from there";
}

std::uint64_t download_limit_bytes(const ModelInfo& model) {
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  if (model.size_mb > (MAX >> 20)) return MAX;
  const std::uint64_t size = model.size_mb << 20;
  const std::uint64_t margin = std::max(size / DOWNLOAD_MARGIN_DIVISOR, MIN_DOWNLOAD_MARGIN_BYTES);
  return size > MAX - margin ? MAX : size + margin;
}

// ------------------------------------------------------------------ extraction

ExtractionLimits extraction_limits_for(const ModelInfo& model) {
  const std::uint64_t from_catalogue =
      model.size_mb > (std::numeric_limits<std::uint64_t>::max() >> 20) / UNPACKED_SIZE_FACTOR
          ? std::numeric_limits<std::uint64_t>::max()
          : (model.size_mb << 20) * UNPACKED_SIZE_FACTOR;
  return {std::max(from_catalogue, MIN_UNPACKED_LIMIT_BYTES), MAX_ARCHIVE_ENTRIES};
}

Result<void> extract_archive_safely(int archive_fd, const fs::path& target_dir, const ExtractionLimits& limits) {
  // Entries are placed under the target's real path: the secure-symlink
  // check refuses any link on the way, so a linked data folder (a home on
  // another disk) must not look like an escape.
  std::error_code ec;
  const fs::path root = fs::canonical(target_dir, ec);
  if (ec) return err(ec.message());

  std::unique_ptr<archive, ArchiveReadDeleter> reader(archive_read_new());
  std::unique_ptr<archive, ArchiveWriteDeleter> writer(archive_write_disk_new());
  if (!reader || !writer) return err("Failed to create the archive reader");
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  // The destinations built below are absolute by construction (names were
  // checked to be relative), so the absolute-path refusal stays off.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  archive_write_disk_set_standard_lookup(writer.get());
  if (archive_read_open_fd(reader.get(), archive_fd, READ_BLOCK_BYTES) != ARCHIVE_OK) {
    return err(archive_text(reader.get()));
  }

  const auto too_large = [&] { return err("archive unpacks to more than " + std::to_string(limits.max_total_bytes) + " bytes"); };
  std::uint64_t n_entries = 0;
  std::uint64_t written = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) return err(archive_text(reader.get()));
    if (++n_entries > limits.max_entries) {
      return err("archive holds more than " + std::to_string(limits.max_entries) + " entries");
    }

    const char* raw = archive_entry_pathname(entry);
    const std::string name = raw ? raw : "";
    if (name.empty()) continue;
    const std::string shown = unicode::to_valid_utf8(name);
    auto parts = safe_components(name);
    if (!parts) return err("archive contains an unsafe path '" + shown + "'");
    if (archive_entry_hardlink(entry) || archive_entry_filetype(entry) == AE_IFLNK) {
      return err("archive contains unsupported link entry '" + shown + "'");
    }
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR) return err("archive contains unsupported entry '" + shown + "'");
    if (parts->empty()) continue;  // "a//" and the like name the target itself
    // The declared size is checked before anything is written, the bytes
    // written as they come (a size the archive leaves unset bounds nothing).
    if (type == AE_IFREG && archive_entry_size_is_set(entry) != 0 &&
        static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0)) >
            limits.max_total_bytes - written) {
      return too_large();
    }
    // Modes come from us, not the archive: the folder check and the loader
    // must be able to read what was installed, and nothing else need.
    archive_entry_set_perm(entry, type == AE_IFDIR ? 0700 : 0600);

    fs::path destination = root;
    for (const auto& part : *parts) destination /= part;
    archive_entry_set_pathname(entry, destination.c_str());

    status = archive_write_header(writer.get(), entry);
    if (status < ARCHIVE_WARN) {
      const std::string text = archive_text(writer.get());
      // What the secure flags refuse: a path through a link, which is an
      // escape from the target since the names themselves were checked.
      if (text.find("symlink") != std::string::npos || text.find("..") != std::string::npos ||
          text.find("absolute") != std::string::npos) {
        return err("archive entry escaped extraction directory '" + shown + "'");
      }
      return err(text);
    }
    if (archive_entry_size_is_set(entry) == 0 || archive_entry_size(entry) > 0) {
      const void* block = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      for (;;) {
        status = archive_read_data_block(reader.get(), &block, &size, &offset);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) return err(archive_text(reader.get()));
        if (size > limits.max_total_bytes - written) return too_large();
        written += size;
        if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN) {
          return err(archive_text(writer.get()));
        }
      }
    }
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) return err(archive_text(writer.get()));
  }
  if (archive_write_close(writer.get()) < ARCHIVE_WARN) return err(archive_text(writer.get()));
  return ok();
}

// ------------------------------------------------------------------ the download

void ModelManager::emit_event(const std::string& event, const std::string& payload_json) const {
  if (emit_) emit_(event, payload_json);
}

bool ModelManager::raise_cancel_flag(const std::string& id) {
  std::lock_guard lock(cancel_flags_->mutex);
  auto it = cancel_flags_->flags.find(id);
  if (it == cancel_flags_->flags.end()) return false;
  it->second->store(true);
  return true;
}

bool ModelManager::wait_for_download_end(const std::string& id, std::chrono::milliseconds timeout) {
  std::unique_lock lock(cancel_flags_->mutex);
  return cancel_flags_->ended.wait_for(lock, timeout, [&] { return cancel_flags_->flags.count(id) == 0; });
}

bool ModelManager::is_downloading(const std::string& id) const {
  std::lock_guard lock(cancel_flags_->mutex);
  return cancel_flags_->flags.count(id) > 0;
}

bool ModelManager::is_extracting(const std::string& id) const {
  std::lock_guard lock(extracting_models_->mutex);
  return extracting_models_->ids.count(id) > 0;
}

// The marks one download holds, released on every way out: its flag in
// `cancel_flags` (from the start), the downloading mark and the unpacking
// entry (once taken). Each registry's lock is taken on its own.
struct ModelManager::DownloadMarks {
  ModelManager& manager;
  const ModelInfo& model;
  std::shared_ptr<std::atomic<bool>> flag;
  bool marked_downloading = false;
  bool extracting = false;

  void clear_downloading() {
    if (marked_downloading) manager.set_downloading_state_for_filename(model.filename, false);
    marked_downloading = false;
  }
  void stop_extracting() {
    if (!extracting) return;
    std::lock_guard lock(manager.extracting_models_->mutex);
    manager.extracting_models_->ids.erase(model.id);
    extracting = false;
  }
  void remove_flag() {
    if (!flag) return;
    {
      std::lock_guard lock(manager.cancel_flags_->mutex);
      auto it = manager.cancel_flags_->flags.find(model.id);
      if (it != manager.cancel_flags_->flags.end() && it->second == flag) manager.cancel_flags_->flags.erase(it);
    }
    manager.cancel_flags_->ended.notify_all();
    flag.reset();
  }
  ~DownloadMarks() {
    clear_downloading();
    stop_extracting();
    remove_flag();
  }
};

namespace {

Result<void> require_secure_url(const std::string& url) {
  auto parts = http::parse_url(url);
  if (parts.is_err()) return err("Model download URL must use https: " + url);
  if (parts->scheme == "https") return ok();
  // Plain http only reaches this machine: test servers and local mirrors.
  if (parts->scheme == "http" && http::is_loopback_host(parts->host)) return ok();
  return err("Model download URL must use https: " + url);
}

double percentage_of(std::uint64_t downloaded, std::uint64_t total) {
  return total > 0 ? static_cast<double>(downloaded) / static_cast<double>(total) * 100.0 : 0.0;
}

}  // namespace

namespace {

// How the transfer ended when it gives the file over to the checks.
enum class TransferEnd : std::uint8_t {
  Body,             // the server sent the body into the partial file
  CompletePartial,  // the partial file kept earlier is the whole asset
  Cancelled,        // the person cancelled; nothing more is done
};

}  // namespace

struct ModelManager::Download {
  ModelManager& manager;
  const std::string& model_id;  // as the caller named it: messages and events say it so
  const ModelInfo model;
  DownloadMarks marks;
  const fs::path target;
  const fs::path partial;
  const fs::path sealed;
  std::uint64_t offset = 0;  // where the request starts: the partial file's size
  std::uint64_t total = 0;
  std::uint64_t downloaded = 0;
  UniqueFd file;

  Download(ModelManager& owner, ModelInfo info, const std::string& id)
      : manager(owner),
        model_id(id),
        model(std::move(info)),
        marks{owner, model, std::make_shared<std::atomic<bool>>(false)},
        target(owner.model_path(model)),
        partial(owner.partial_path(model)),
        sealed(owner.sealed_artifact_path(model)) {}

  static Result<ModelInfo> downloadable_model(ModelManager& manager, const std::string& model_id) {
    std::optional<ModelInfo> found;
    {
      std::lock_guard lock(manager.available_models_mutex_);
      if (const ModelInfo* entry = find_model(manager.available_models_, model_id)) found = *entry;
    }
    if (!found) return err("Model not found: " + model_id);
    if (!found->url) return err("No download URL for model");
    return std::move(*found);
  }

  // One download per model: a second one would write into the same partial
  // file, and its "already installed" check could delete what the first one
  // is unpacking. The slot is taken before any file is looked at.
  Result<void> claim_slot() {
    std::lock_guard lock(manager.cancel_flags_->mutex);
    if (manager.cancel_flags_->flags.count(model.id)) {
      marks.flag.reset();  // not ours to remove
      return err("Model is already downloading: " + model_id);
    }
    manager.cancel_flags_->flags[model.id] = marks.flag;
    return ok();
  }

  // A directory model whose files do not check out is removed, to be
  // downloaded again.
  bool already_installed() {
    std::error_code ec;
    if (fs::exists(sealed, ec)) return true;
    if (!fs::exists(target, ec)) return false;
    if (!model.is_directory) return true;
    if (validate_directory_model_contents(model.id, target).is_ok()) return true;
    LOG.warn("Existing model files are invalid for '{}', removing and re-downloading", model_id);
    remove_all_quietly(target);
    if (fs::exists(partial, ec)) remove_quietly(partial);
    return false;
  }

  Result<void> finish_installed() {
    std::error_code ec;
    if (fs::exists(partial, ec)) remove_quietly(partial);
    manager.update_download_status();
    return ok();
  }

  // Checked only once the model is known not to be installed: an installed
  // model needs no request at all.
  Result<void> check_source() const {
    BRINDLOW_TRY(require_secure_url(*model.url));
    // A build made without a model server names a reserved host that never
    // resolves: say so at once instead of after a name lookup.
    if (auto parts = http::parse_url(*model.url); parts.is_ok() && settings::is_placeholder_host(parts->host)) {
      return err("This build has no model server, so the model cannot be downloaded. Install it by hand: put its files in " +
                 target.string() + " (the steps are under the model on the Get started page).");
    }
    return ok();
  }

  // Resumes from the partial file, if any, and marks the model downloading.
  void start() {
    std::error_code ec;
    if (fs::exists(partial, ec)) {
      auto size = fs::file_size(partial, ec);
      offset = ec ? 0 : size;
    }
    if (offset > 0) {
      LOG.info("Resuming download of model {} from byte {}", model_id, offset);
    } else {
      LOG.info("Starting fresh download of model {} from {}", model_id, *model.url);
    }
    manager.set_downloading_state_for_filename(model.filename, true);
    marks.marked_downloading = true;
  }

  void emit_progress(std::uint64_t bytes, std::uint64_t of_total, bool final_event) const {
    DownloadProgress progress{model_id, bytes, of_total, percentage_of(bytes, of_total)};
    if (final_event && of_total == 0) progress.percentage = 100.0;
    manager.emit_event("model-download-progress", json::to_compact(progress));
  }

  // Request and transfer; a server that ignores the range makes one more,
  // plain request, and so does a partial file the server says is at or past
  // the asset's end without being the asset. A partial file that is already
  // the whole asset (kept after a failed unpack) is found by the server's
  // 416 to its range request: it is hashed only then, never before every
  // resume.
  Result<TransferEnd> transfer() {
    const std::uint64_t limit = download_limit_bytes(model);
    // Set when the server sends or declares more than the model can be:
    // such a file is never the asset, so nothing of it is kept.
    std::optional<std::string> oversize;
    std::optional<std::string> failure;
    bool restart = false;
    std::optional<std::string> range_refused;  // the 416's Content-Range, possibly empty
    bool cancelled = false;
    bool stalled = false;
    Clock::SteadyTime last_event{};
    Clock::SteadyTime last_byte{};
    const Clock& clock = *manager.clock_;

    for (int attempt = 0; attempt < 2; ++attempt) {
      failure.reset();
      restart = false;
      range_refused.reset();
      http::Request request;
      request.url = *model.url;
      if (offset > 0) request.headers.push_back({"Range", "bytes=" + std::to_string(offset) + "-"});

      http::StreamHandlers handlers;
      last_byte = clock.now();
      handlers.on_head = [&](const http::Response& head) {
        if (auto tag = verify_response_etag(model, head); tag.is_err()) {
          failure = tag.error();
          return false;
        }
        if (offset > 0 && head.status == 200) {
          restart = true;
          return false;
        }
        if (offset > 0 && head.status == 416) {
          range_refused = head.header_text("content-range").value_or("");
          return false;
        }
        if (head.status < 200 || head.status > 299) {
          failure = "Failed to download model: HTTP " + http::status_text(head.status);
          return false;
        }
        auto length = head.content_length();
        if (length && (*length > limit || offset > limit - *length)) {
          oversize = "Download of model " + model.id + " refused: the server declares " +
                     std::to_string(*length) + " bytes" +
                     (offset > 0 ? " after the first " + std::to_string(offset) : std::string()) +
                     ", more than the " +
                     std::to_string(limit) + " bytes allowed for it";
          return false;
        }
        total = length ? *length + offset : 0;
        downloaded = offset;
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (offset > 0 ? O_APPEND : O_TRUNC);
        file.reset(::open(partial.c_str(), flags, 0600));
        if (!file.valid()) {
          failure = os_error_message(errno);
          return false;
        }
        emit_progress(downloaded, total, false);
        last_event = clock.now();
        return true;
      };
      handlers.on_chunk = [&](std::string_view chunk) {
        if (marks.flag->load()) {
          cancelled = true;
          return false;  // the chunk in hand stays unwritten
        }
        if (chunk.size() > limit - std::min(downloaded, limit)) {
          oversize = "Download of model " + model.id + " stopped: the server sent more than the " +
                     std::to_string(limit) + " bytes allowed for it";
          return false;
        }
        if (const int e = write_all(file.get(), chunk); e != 0) {
          failure = os_error_message(e);
          return false;
        }
        downloaded += chunk.size();
        const auto now = clock.now();
        last_byte = now;
        if (now > last_event && now - last_event >= PROGRESS_INTERVAL) {
          emit_progress(downloaded, total, false);
          last_event = now;
        }
        return true;
      };
      // Also polled while nothing arrives, so a stalled server cannot keep
      // a cancelled download alive, nor one that nobody cancels: a server
      // that stops sending mid-body, with the connection open, would
      // otherwise hold the download and its model's mark for ever.
      handlers.is_cancelled = [&] {
        if (marks.flag->load()) return true;
        const auto now = clock.now();
        stalled = now > last_byte && now - last_byte >= DOWNLOAD_STALL_LIMIT;
        return stalled;
      };

      auto result = http::send_streaming(request, handlers);
      if (stalled && !marks.flag->load()) {
        // The bytes received stay in the partial file: the next download
        // asks for the rest.
        file.reset();
        const std::string message = download_stalled_message(model.id);
        LOG.warn("{}", message);
        return err(message);
      }
      if (result.is_ok() && result->end == http::StreamEnd::Cancelled) cancelled = true;
      if (result.is_err() && marks.flag->load()) cancelled = true;
      if (cancelled) {
        file.reset();
        LOG.info("Download cancelled for: {}", model_id);
        marks.clear_downloading();
        marks.remove_flag();
        return TransferEnd::Cancelled;
      }
      if (oversize) {
        file.reset();
        remove_quietly(partial);
        LOG.warn("{}", *oversize);
        return err(*oversize);
      }
      if (result.is_err()) return std::move(result).take_error();
      if (failure) return err(*failure);
      if (range_refused) {
        // "bytes */<length>": only a partial of exactly that length can be
        // the asset; without the header the digest decides alone.
        const std::string whole = "bytes */" + std::to_string(offset);
        const bool may_be_complete = range_refused->empty() || range_refused->rfind("bytes */", 0) != 0 ||
                                     *range_refused == whole;
        if (may_be_complete && model.expected_sha256 && verify_file_sha256(model, partial).is_ok()) {
          LOG.info("Partial download of model {} is already complete ({} bytes), installing it", model_id, offset);
          return TransferEnd::CompletePartial;
        }
        LOG.warn("Partial download of model {} ({} bytes) is not the start of the asset, starting over", model_id,
                 offset);
      } else if (restart) {
        LOG.warn("Server doesn't support range requests for model {}, restarting download", model_id);
      } else {
        break;
      }
      remove_quietly(partial);
      offset = 0;
    }
    return TransferEnd::Body;
  }

  // The final progress event, then the size and digest checks of a body
  // just received; a file that fails them is removed.
  Result<void> check_file(TransferEnd end) {
    if (end == TransferEnd::CompletePartial) {
      emit_progress(offset, offset, true);
      return ok();
    }
    emit_progress(downloaded, total, true);
    file.reset();
    if (total != 0) {
      std::error_code ec;
      auto size = fs::file_size(partial, ec);
      if (ec) size = 0;
      if (size != total) {
        remove_quietly(partial);
        return err("Download incomplete: expected " + std::to_string(total) + " bytes, got " + std::to_string(size) +
                   " bytes");
      }
    }
    if (auto digest = verify_file_sha256(model, partial); digest.is_err()) {
      remove_quietly(partial);
      return digest;
    }
    return ok();
  }

  Result<void> install() {
    if (model.is_directory) {
      marks.extracting = true;
      {
        std::lock_guard lock(manager.extracting_models_->mutex);
        manager.extracting_models_->ids.insert(model.id);
      }
      auto unpacked = manager.install_directory_model(model, model_id);
      if (unpacked.is_err()) return unpacked;
      marks.stop_extracting();
    } else {
      std::error_code ec;
      fs::rename(partial, target, ec);
      if (ec) return err(ec.message());
    }
    manager.remove_session_cache(model.id);
    return ok();
  }

  // Downloaded and no longer downloading, selected when nothing is, and
  // announced.
  void finish() {
    manager.update_download_status();
    marks.marked_downloading = false;
    if (manager.settings_ && select_when_none_selected(*manager.settings_, model_id)) {
      LOG.info("Auto-selected newly downloaded model: {}", model_id);
    }
    marks.remove_flag();
    manager.emit_event("model-download-complete", json_string(model_id));
    LOG.info("Successfully downloaded model {} to {}", model_id, target.string());
  }
};

Result<void> ModelManager::download_model(const std::string& model_id) {
  auto model = Download::downloadable_model(*this, model_id);
  BRINDLOW_TRY(model);
  Download download(*this, std::move(*model), model_id);
  BRINDLOW_TRY(download.claim_slot());
  if (download.already_installed()) return download.finish_installed();
  BRINDLOW_TRY(download.check_source());
  download.start();
  auto end = download.transfer();
  BRINDLOW_TRY(end);
  if (*end == TransferEnd::Cancelled) return ok();
  BRINDLOW_TRY(download.check_file(*end));
  BRINDLOW_TRY(download.install());
  download.finish();
  return ok();
}

Result<void> ModelManager::install_directory_model(const ModelInfo& model, const std::string& id) {
  const fs::path target = model_path(model);
  const fs::path partial = partial_path(model);
  const fs::path extracting = extracting_path(model);
  std::error_code ec;

  emit_event("model-extraction-started", json_string(id));
  LOG.info("Extracting archive for directory-based model: {}", id);
  if (fs::exists(fs::symlink_status(extracting, ec))) remove_all_quietly(extracting);
  fs::create_directories(extracting, ec);
  if (ec) return err(ec.message());

  UniqueFd archive_file(::open(partial.c_str(), O_RDONLY | O_CLOEXEC));
  if (!archive_file.valid()) return err(os_error_message(errno));

  // A failed unpack leaves nothing half made: the folder goes, the model is
  // no longer downloading or extracting, and the page hears why. The
  // partial file stays, so a retry can install it without a new download.
  auto fail_extraction = [&](const std::string& message) -> Result<void> {
    archive_file.reset();
    remove_all_quietly(extracting);
    set_downloading_state_for_filename(model.filename, false);
    {
      std::lock_guard lock(extracting_models_->mutex);
      extracting_models_->ids.erase(model.id);
    }
    nlohmann::ordered_json payload{{"error", message}, {"model_id", id}};
    emit_event("model-extraction-failed", payload.dump());
    return err(message);
  };

  if (auto unpacked = extract_archive_safely(archive_file.get(), extracting, extraction_limits_for(model));
      unpacked.is_err()) {
    return fail_extraction("Failed to extract archive: " + unpacked.error());
  }
  archive_file.reset();

  // Content root: the archive's single top folder, if it has exactly one.
  fs::path content_root = extracting;
  int folders = 0;
  fs::path only_folder;
  for (fs::directory_iterator it(extracting, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    auto status = it->symlink_status(entry_ec);
    if (entry_ec) continue;
    if (fs::is_directory(status)) {
      ++folders;
      only_folder = it->path();
    }
  }
  if (ec) return err(ec.message());
  if (folders == 1) content_root = only_folder;

  // Checked before the folder takes the model's name: a folder in place is
  // one the status reports as downloaded.
  if (auto valid = validate_directory_model_contents(model.id, content_root); valid.is_err()) {
    const std::string message = "Extracted model files are invalid for '" + id + "': " + valid.error();
    LOG.warn("{}", message);
    return fail_extraction(message);
  }

  if (fs::exists(fs::symlink_status(target, ec))) {
    fs::remove_all(target, ec);
    if (ec) return err(ec.message());
  }
  fs::rename(content_root, target, ec);
  if (ec) return err(ec.message());
  if (content_root != extracting) remove_all_quietly(extracting);
  // Gone before the extraction is over: with the partial still there the
  // model would read as downloaded while its path is refused.
  remove_quietly(partial);

  LOG.info("Successfully extracted archive for model: {}", id);
  {
    std::lock_guard lock(extracting_models_->mutex);
    extracting_models_->ids.erase(model.id);
  }
  emit_event("model-extraction-completed", json_string(id));
  return ok();
}

}  // namespace brindlow::speech
