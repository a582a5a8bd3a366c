#pragma once
// Whole-file reads and replacements for the small JSON stores of this folder
// (the replacement dictionary, the correction counters).
//
// A replacement is written to a temporary file beside the target (created
// 0600: the stores hold the user's own words), flushed to disk and renamed
// over the target, so a crash or a full disk leaves either the old file or the new
// one, never a half-written store.
//
// Thread-safety: no state; callers serialise writes to one path themselves.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace brindlow::processing {

// The whole file when it exists, is a regular file and reads completely;
// nothing otherwise (a missing store is not an error for its owner).
std::optional<std::string> read_store_file(const std::filesystem::path& path);

// Replaces the file's content with `text`. The error is the system's reason
// ("No space left on device"), without a prefix: each store words its own.
Result<void> replace_store_file(const std::filesystem::path& path, std::string_view text);

}  // namespace brindlow::processing
