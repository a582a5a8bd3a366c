#pragma once
// Pieces of a model download that stand on their own: the progress record,
// the entity-tag and digest checks, and the archive unpacker. The download
// itself is `ModelManager::download_model` (model.h); its events:
//   "model-download-progress"    DownloadProgress: once before the first
//                                chunk, at most once per 100 ms while chunks
//                                arrive, once at the end of the transfer
//   "model-extraction-started"   the id, before an archive is unpacked
//   "model-extraction-completed" the id, after the unpacked folder validated
//   "model-extraction-failed"    {"error", "model_id"}
//   "model-download-complete"    the id, at the end of a successful download
// Log target: "brindlow_app_lib::managers::model".

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/http/client.h"
#include "common/json/json.h"
#include "common/result.h"
#include "speech/model.h"

namespace brindlow::speech {

struct DownloadProgress {
  std::string model_id;
  std::uint64_t downloaded = 0;  // bytes in the partial file, earlier attempts included
  std::uint64_t total = 0;       // declared length + resume offset; 0: not declared
  double percentage = 0.0;

  static const json::Record<DownloadProgress>& json_record();
};

// Passes without an expected tag. Errors: "Missing ETag header for {id}"
// (absent, or holding a byte other than tab or printable ASCII), "ETag
// mismatch for {id}: expected {expected}, got {value}" (value trimmed,
// compared byte for byte).
Result<void> verify_response_etag(const ModelInfo& model, const http::Response& response);

// Errors: "Model '{id}' is missing expected_sha256", "Model '{id}' has an
// invalid expected_sha256 value", "SHA-256 mismatch for {id}: expected {e},
// got {a}", or the file system's text when the file cannot be read.
Result<void> verify_file_sha256(const ModelInfo& model, const std::filesystem::path& path);

// SHA-256 of a whole file as 64 lower-case hex digits.
Result<std::string> sha256_file_hex(const std::filesystem::path& path);

// The most one download may write. The catalogue's size is rounded and a
// republished asset may grow a little, so the cap leaves a quarter on top
// (at least the floor); a server that declares more is refused at its
// headers, one that declares nothing is stopped when the file reaches it.
inline constexpr std::uint64_t DOWNLOAD_MARGIN_DIVISOR = 4;
inline constexpr std::uint64_t MIN_DOWNLOAD_MARGIN_BYTES = 8ull << 20;
std::uint64_t download_limit_bytes(const ModelInfo& model);

// A download that receives no byte for this long (measured on the
// manager's clock) ends with download_stalled_message, its partial file
// kept for a resume; a slow transfer that keeps moving is never cut off.
inline constexpr std::chrono::milliseconds DOWNLOAD_STALL_LIMIT{60'000};
// "Download of model {id} stopped: the server sent nothing for 60 seconds.
// What was received is kept, and the next download continues from there".
std::string download_stalled_message(const std::string& model_id);

// What one archive may unpack to. The catalogue's size is that of the
// download; a model's files compress little, so a few times that is room
// enough, and the floor keeps tiny entries workable.
struct ExtractionLimits {
  std::uint64_t max_total_bytes = 0;
  std::uint64_t max_entries = 0;
};
inline constexpr std::uint64_t UNPACKED_SIZE_FACTOR = 4;
inline constexpr std::uint64_t MIN_UNPACKED_LIMIT_BYTES = 64ull << 20;
inline constexpr std::uint64_t MAX_ARCHIVE_ENTRIES = 10'000;
// UNPACKED_SIZE_FACTOR times `size_mb` MiB (at least the floor) and
// MAX_ARCHIVE_ENTRIES.
ExtractionLimits extraction_limits_for(const ModelInfo& model);

// Unpacks the gzip-compressed tar archive read from `archive_fd` into
// `target_dir` (which must exist). Entry names must be relative paths of
// plain components; only regular files and folders are accepted (links,
// devices and FIFOs are refused); every entry lands inside the target,
// folders 0700 and files 0600 whatever the archive says. Errors: "archive
// contains an unsafe path '{name}'", "archive contains unsupported link entry
// '{name}'", "archive contains unsupported entry '{name}'", "archive entry
// escaped extraction directory '{name}'", "archive holds more than {n}
// entries", "archive unpacks to more than {n} bytes", or the archive
// reader's own text.
Result<void> extract_archive_safely(int archive_fd, const std::filesystem::path& target_dir,
                                    const ExtractionLimits& limits);

}  // namespace brindlow::speech
