#pragma once
// A key-value store of JSON values kept in one file, written whole on save():
// to a temporary file in the same folder (created 0600), flushed, then renamed
// over the old one, so the file is never half-written.
//
// A file that is not a JSON object is moved aside, as "<name>.corrupt-<ms since
// the epoch>", and the store starts empty; nothing of it is lost.
//
// JsonStoreRegistry keeps one store per file for the life of the registry,
// so every user of a file shares the values in memory, including those whose
// save failed. The application holds one registry; tests make their own.
// Thread-safety: stores and the registry may be used from any thread; each
// store has its own lock, held for one get, set or save.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/clock.h"
#include "common/result.h"

namespace brindlow::os {

class JsonFileStore {
 public:
  // Reads the file when it exists. Errors: the folder cannot be created, the
  // file cannot be read, or a corrupt file cannot be moved aside.
  static Result<std::shared_ptr<JsonFileStore>> open(const std::filesystem::path& file, const Clock& clock);

  std::optional<nlohmann::json> get(const std::string& key) const;
  void set(const std::string& key, nlohmann::json value);
  Result<void> save();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit JsonFileStore(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
  mutable std::mutex mutex_;
  nlohmann::json values_ = nlohmann::json::object();
};

class JsonStoreRegistry {
 public:
  JsonStoreRegistry(std::filesystem::path folder, std::shared_ptr<Clock> clock);
  // The one store for this file name in the folder, opened on first use.
  Result<std::shared_ptr<JsonFileStore>> open(const std::string& file_name);

 private:
  std::filesystem::path folder_;
  std::shared_ptr<Clock> clock_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<JsonFileStore>> stores_;
};

}  // namespace brindlow::os
