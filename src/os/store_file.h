#pragma once
// The file handling every JSON store of the application shares: a read that
// never blocks and refuses anything but a regular file, a whole-file write
// that never leaves a half-written file (a temporary file in the same
// folder, created 0600, flushed, then renamed over the old one), and the
// corrupt-file rule that moves an unreadable file aside instead of losing it.
//
// Thread-safety: free functions without state; two writers of one file must
// be serialised by their caller.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/result.h"

namespace brindlow::os {

// The file's bytes; nullopt when there is no such file. Any other failure
// (permission denied, a FIFO or folder in its place) is an error
// "Failed to read '<file>': <why>".
Result<std::optional<std::string>> read_store_file(const std::filesystem::path& file);

// Replaces the file with `text` through "<name>.tmp-XXXXXX" beside it.
// Errors: "Failed to create a temporary file beside '<file>': <why>",
// "Failed to write '<file>': <why>", "Failed to replace '<file>': <why>";
// the old file is untouched by any of them.
Result<void> write_store_file(const std::filesystem::path& file, std::string_view text);

// Renames the file to "<name>.corrupt-<ms since the epoch>" ("-<n>" added
// when that name is taken), never over an earlier copy. Answers 0 and sets
// `aside` to the new name, or answers the errno of the failure (ENOENT when
// there is no file).
int move_store_file_aside(const std::filesystem::path& file, const Clock& clock, std::filesystem::path& aside);

// Writes `text` to a free aside name beside the file, created 0600.
Result<std::filesystem::path> write_store_file_aside_copy(const std::filesystem::path& file, const Clock& clock,
                                                          const std::string& text);

// Removes "<name>.tmp-XXXXXX" files that a process killed mid-save left.
void remove_stale_temporary_files(const std::filesystem::path& file);

}  // namespace brindlow::os
