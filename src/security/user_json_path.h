#pragma once
// Checking paths that the user hands to the settings export and import and
// to the diagnostics exports: absolute, a ".json" (or, for the support
// package, ".zip") file, never a symbolic link in its last component, and
// inside the application's data or configuration folder, Downloads,
// Documents or Desktop. Reading goes through read_user_json_file, which opens
// without following a link and stops after the byte limit, so a file that
// grows or is swapped after the check cannot make it read more.
//
// Messages name the purpose ("settings export", "settings import",
// "diagnostics export", "support package export").
// Thread-safety: no state; any thread.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_paths.h"
#include "common/result.h"

namespace brindlow::security {

inline constexpr std::size_t MAX_USER_JSON_BYTES = 262'144;

enum class JsonPathUse { Write, Read };

// The roots a user-chosen path must stay inside, in this order: data,
// config, Downloads, Documents, Desktop. A folder that is not known (no
// home folder) is left out, and one equal component by component to an
// earlier one is dropped. The roots are not resolved here: the check
// resolves each one when it runs, so a root created later counts and one
// that does not exist matches nothing.
std::vector<std::filesystem::path> allowed_user_json_roots(const AppPaths& paths);

// The path to use, or the message (P the purpose, E the extension):
// "Missing path for P", "Path for P must be absolute", "Path for P must
// point to a .E file", "No writable roots are available for P", "Path for P
// must include a parent directory", "Path for P must include a file name",
// "Failed to resolve parent directory for P '<parent>': <why>", "Failed to
// resolve path for P '<path>': <why>", "Path for P must not be a symbolic
// link", "Path for P must stay inside app data, config, Downloads,
// Documents, or Desktop", "Path for P must not replace one of the
// application's own files" (a write onto a store of the data folder, or into
// a folder below it, or onto another name of a file of the data folder: a
// hard link), "Failed to read metadata for P '<candidate>':
// <why>", "Path for P must point to a file", "JSON file for P exceeds the
// 262144 byte limit". The place is checked first, from the path as written:
// a path outside those folders has the same answer whether it exists or
// not. Write mode answers the resolved parent joined with
// the file name (the file need not exist); read mode the resolved path of
// an existing regular file. A failed check touches nothing on disk.
Result<std::filesystem::path> validate_user_json_path(const AppPaths& paths, std::string_view path, JsonPathUse use,
                                                      std::string_view purpose, std::string_view extension = "json");

// The whole file as UTF-8 text, read through a descriptor opened without
// following a link and without blocking, and only when that descriptor is a
// regular file. Errors: "Failed to read file: <why>" (content that is not
// UTF-8 and "not a regular file" included), the byte-limit message of
// validate_user_json_path.
Result<std::string> read_user_json_file(const std::filesystem::path& path, std::string_view purpose);

// Creates or replaces the file by writing a new one beside it and renaming
// it over the path (created 0600), never through the old file's inode, so
// another name of that file keeps what it held; a link in the last
// component, a FIFO, a device or a folder at the path is left untouched. Error: "Failed to write file: <why>" ("not a
// regular file" included).
Result<void> write_user_json_file(const std::filesystem::path& path, std::string_view text);
// The same write, its error the bare reason ("<why> (os error N)", "not a
// regular file"), for callers with messages of their own.
Result<void> replace_user_file(const std::filesystem::path& path, std::string_view text);

}  // namespace brindlow::security
