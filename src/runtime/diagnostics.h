#pragma once
// Checking paths that the user hands to the settings export and import:
// absolute, a ".json" file, never a symbolic link in its last component, and
// inside the application's data or configuration folder, Downloads,
// Documents or Desktop. Reading goes through read_user_json_file, which opens
// without following a link and stops after the byte limit, so a file that
// grows or is swapped after the check cannot make it read more.
//
// Messages name the purpose ("settings export", "settings import").
// Thread-safety: no state; any thread.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_paths.h"
#include "common/result.h"

namespace brindlow::runtime {

inline constexpr std::size_t MAX_USER_JSON_BYTES = 262'144;

enum class JsonPathUse { Write, Read };

// The folders of `paths` that exist, canonical: data, config, Downloads,
// Documents, Desktop.
std::vector<std::filesystem::path> allowed_user_json_roots(const AppPaths& paths);

// The resolved path, or the message: "Missing path for <purpose>", "Path for
// <purpose> must be absolute", "... must point to a .json file", "No
// writable roots are available for <purpose>", "... must include a parent
// directory", "... must include a file name", "Failed to resolve parent
// directory for <purpose>: <why>", "Failed to resolve path for <purpose>:
// <why>", "... must not be a symbolic link", "... must stay inside app data,
// config, Downloads, Documents, or Desktop", "... must point to a file",
// "JSON file for <purpose> exceeds the 262144 byte limit".
Result<std::filesystem::path> validate_user_json_path(const AppPaths& paths, std::string_view path, JsonPathUse use,
                                                      std::string_view purpose);

// The whole file as UTF-8 text, read through a descriptor opened without
// following a link and without blocking, and only when that descriptor is a
// regular file. Errors: "Failed to read file: <why>" (content that is not
// UTF-8 and "not a regular file" included), the byte-limit message of
// validate_user_json_path.
Result<std::string> read_user_json_file(const std::filesystem::path& path, std::string_view purpose);

// Creates or replaces the file's content, without following a link in its
// last component and without blocking; anything but a regular file at the
// path is left untouched. Error: "Failed to write file: <why>" ("not a
// regular file" included).
Result<void> write_user_json_file(const std::filesystem::path& path, std::string_view text);

}  // namespace brindlow::runtime
