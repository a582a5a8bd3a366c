#include "os/json_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace brindlow::os {
namespace fs = std::filesystem;

namespace {

std::string errno_text(int e) { return std::strerror(e); }

Result<void> write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(errno_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return ok();
}

}  // namespace

Result<std::shared_ptr<JsonFileStore>> JsonFileStore::open(const fs::path& file, const Clock& clock) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return err("Failed to create the folder of '" + file.string() + "': " + ec.message());
  std::shared_ptr<JsonFileStore> store(new JsonFileStore(file));
  if (!fs::exists(file, ec)) return store;

  std::ifstream in(file, std::ios::binary);
  if (!in) return err("Failed to read '" + file.string() + "': " + errno_text(errno));
  std::stringstream buffer;
  buffer << in.rdbuf();
  nlohmann::json parsed = nlohmann::json::parse(buffer.str(), nullptr, false);
  if (!parsed.is_discarded() && parsed.is_object()) {
    store->values_ = std::move(parsed);
    return store;
  }
  // Keep what was there for the user to recover; start empty.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.system_now().time_since_epoch()).count();
  const fs::path aside = file.string() + ".corrupt-" + std::to_string(ms);
  fs::rename(file, aside, ec);
  if (ec) return err("Failed to move the unreadable '" + file.string() + "' aside: " + ec.message());
  return store;
}

std::optional<nlohmann::json> JsonFileStore::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return *it;
}

void JsonFileStore::set(const std::string& key, nlohmann::json value) {
  std::lock_guard lock(mutex_);
  values_[key] = std::move(value);
}

Result<void> JsonFileStore::save() {
  std::string text;
  {
    std::lock_guard lock(mutex_);
    text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  text += '\n';
  const std::string tmpl = path_.string() + ".tmp-XXXXXX";
  std::string tmp(tmpl);
  // mkstemp creates the file 0600.
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return err("Failed to create a temporary file beside '" + path_.string() + "': " + errno_text(errno));
  auto fail = [&](const std::string& why) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return err("Failed to write '" + path_.string() + "': " + why);
  };
  if (auto w = write_all(fd, text); w.is_err()) return fail(w.error());
  if (::fsync(fd) != 0) return fail(errno_text(errno));
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return err("Failed to write '" + path_.string() + "': " + errno_text(e));
  }
  if (::rename(tmp.c_str(), path_.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return err("Failed to replace '" + path_.string() + "': " + errno_text(e));
  }
  // Make the rename itself durable.
  const int dir = ::open(path_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return ok();
}

JsonStoreRegistry::JsonStoreRegistry(fs::path folder, std::shared_ptr<Clock> clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {}

Result<std::shared_ptr<JsonFileStore>> JsonStoreRegistry::open(const std::string& file_name) {
  std::lock_guard lock(mutex_);
  if (auto it = stores_.find(file_name); it != stores_.end()) return it->second;
  auto opened = JsonFileStore::open(folder_ / file_name, *clock_);
  if (opened.is_err()) return opened;
  stores_[file_name] = *opened;
  return opened;
}

}  // namespace brindlow::os
