#pragma once
// A key-value store of JSON values kept in one file, written whole on save():
// to a temporary file in the same folder (created 0600), flushed, then renamed
// over the old one, so the file is never half-written. Temporary files that a
// killed process left beside the file are removed when the store is opened.
//
// Only a regular file is read, checked on the opened descriptor, which is
// opened without blocking (a FIFO in the file's place fails the open instead
// of waiting for a writer). Only "no such file" counts as an empty store; any
// other failure to read it (permission denied, a folder that cannot be
// searched) fails the open, so nothing is ever written over a file that could
// not be read.
//
// A file that is not a JSON object, or that nests arrays and objects deeper
// than MAX_STORE_DEPTH levels, is moved aside as "<name>.corrupt-<ms since the
// epoch>" (with "-<n>" added when that name is taken), a warning says why and
// where, and the store starts empty; nothing of it is lost.
//
// JsonStoreRegistry keeps one store per file for the life of the registry,
// so every user of a file shares the values in memory, including those whose
// save failed. A failed open is not kept: the next open tries the file again.
// The application holds one registry; tests make their own.
// Thread-safety: stores and the registry may be used from any thread; each
// store has its own lock, held for one get, set, save or set_aside.
// Log target: "brindlow_app_lib::os::json_file_store".

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/result.h"
#include "common/store_file.h"

namespace brindlow::os {

// The nesting limit every JSON reader of the application applies.
inline constexpr int MAX_STORE_DEPTH = 128;

class JsonFileStore {
 public:
  // Reads the file when it exists. Errors: "Failed to create the folder of
  // '<file>': <why>", "Failed to read '<file>': <why>" (the file exists but
  // cannot be opened or read, or is not a regular file), "Failed to move the
  // unreadable '<file>' aside: <why>".
  static Result<std::shared_ptr<JsonFileStore>> open(const std::filesystem::path& file, const Clock& clock);

  std::optional<nlohmann::json> get(const std::string& key) const;
  // Whether the store holds no key at all.
  bool empty() const;
  void set(const std::string& key, nlohmann::json value);
  Result<void> save();

  // Keeps what the store holds out of the way, as the corrupt-file rule does,
  // and empties the store. The file itself is moved when it holds what the
  // store holds; otherwise the values in memory are written to the new name
  // and the file is left alone. Answers where the copy went. Error: "Failed
  // to set '<file>' aside: <why>"; the store is then unchanged.
  Result<std::filesystem::path> set_aside(const Clock& clock, AsideReason reason = AsideReason::Corrupt);

  // Whether the values are those of the file on disk: read when the store was
  // opened, or written by the latest save, with nothing set since.
  bool holds_disk_content() const;

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit JsonFileStore(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
  mutable std::mutex mutex_;
  nlohmann::json values_ = nlohmann::json::object();
  std::uint64_t generation_ = 0;        // counts changes of values_
  std::uint64_t disk_generation_ = 0;   // the generation the file holds
};

class JsonStoreRegistry {
 public:
  JsonStoreRegistry(std::filesystem::path folder, std::shared_ptr<Clock> clock);
  // The one store for this file name in the folder, opened on first use.
  Result<std::shared_ptr<JsonFileStore>> open(const std::string& file_name);
  // Reads the file again, for a file another program changed: the fresh
  // store is the one handed out from now on. A failed read keeps the old
  // one. Errors as JsonFileStore::open.
  Result<std::shared_ptr<JsonFileStore>> reopen(const std::string& file_name);

 private:
  std::filesystem::path folder_;
  std::shared_ptr<Clock> clock_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<JsonFileStore>> stores_;
};

}  // namespace brindlow::os
