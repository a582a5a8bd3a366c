#pragma once
// The support package: one zip archive (see zip_writer.h for the fixed
// entry metadata) holding, in this order, "diagnostics/runtime-
// diagnostics.json" (the snapshot, pretty JSON), "support/support-
// report.txt" (the front end's text, unchanged), "diagnostics/public-
// settings.json" (the public settings, pretty JSON) and "logs/<name>" for
// each of the five newest regular files of the log folder, newest first,
// copied in chunks without reading a whole file into memory.
//
// The archive is made at a path the caller has already checked
// (validate_user_json_path with the extension "zip"). A failure after the
// file was created leaves it with the entries begun before the failure.
//
// Thread-safety: no state; any thread. Two writers of one path are not
// coordinated.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_paths.h"
#include "common/result.h"
#include "diagnostics/zip_writer.h"

namespace brindlow::diagnostics {

inline constexpr std::size_t MAX_SUPPORT_LOG_FILES = 5;

// The regular files of the log folder (links, folders and entries whose
// metadata cannot be read left out), newest modification first; files
// without a readable time come last and equal times keep the listing's
// order; at most five. Errors: "Failed to get log directory: <why>",
// "Failed to read log directory '<folder>': <why>".
Result<std::vector<std::filesystem::path>> collect_recent_log_files(const AppPaths& paths);

// Streams `source` into a new entry. Errors: "Failed to create zip entry
// '<name>': <why>", "Failed to open '<source>' for zip export: <why>",
// "Failed to add '<source>' to zip: <why>". The source is opened without
// following a link, as the listing saw it.
Result<void> add_file_to_zip(ZipWriter& zip, std::string_view entry_name, const std::filesystem::path& source);

struct SupportPackageParts {
  std::string diagnostics_json;  // rendered before the archive is created
  std::string support_report;
  // Rendered once the first two entries are written: "Failed to serialize
  // public settings: <why>" on failure.
  std::function<Result<std::string>()> public_settings_json;
};

// Creates the archive at `target` and writes its entries. Errors, besides
// those of the two functions above: "Failed to create support package
// '<path>': <why>", "Failed to create diagnostics entry: <why>", "Failed to
// write diagnostics entry: <why>", the same for "support report entry" and
// "settings entry", "Failed to finalize support package: <why>". A log file
// whose name is not UTF-8 is skipped with a warning.
Result<void> write_support_package(const std::filesystem::path& target, const AppPaths& paths,
                                   const SupportPackageParts& parts);

}  // namespace brindlow::diagnostics
