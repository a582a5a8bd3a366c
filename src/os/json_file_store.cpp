#include "os/json_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/logging/log.h"

namespace brindlow::os {
namespace fs = std::filesystem;

namespace {

const logging::Logger LOG("brindlow_app_lib::os::json_file_store");

std::string errno_text(int e) { return std::strerror(e); }

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, answering close's errno (0 on success).
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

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

// nullopt: no file. Reading never blocks on a FIFO or device: those are
// refused on the descriptor before any read.
Result<std::optional<std::string>> read_store_file(const fs::path& file) {
  const auto failed = [&](const std::string& why) { return err("Failed to read '" + file.string() + "': " + why); };
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return failed(errno_text(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failed(errno_text(errno));
  if (!S_ISREG(info.st_mode)) return failed("not a regular file");
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return failed(errno_text(errno));
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return std::optional<std::string>(std::move(text));
}

// Whether arrays and objects nest deeper than `limit`, counted on the text
// before parsing so that no deep value is ever built, copied or written.
bool nested_deeper_than(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}': --depth; break;
      default: break;
    }
  }
  return false;
}

std::string aside_name(const fs::path& file, const Clock& clock, int attempt) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.system_now().time_since_epoch()).count();
  std::string name = file.string() + ".corrupt-" + std::to_string(ms);
  if (attempt > 0) name += "-" + std::to_string(attempt);
  return name;
}

constexpr int MAX_ASIDE_ATTEMPTS = 100;

// Renames `file` to a free aside name, never replacing an earlier copy.
// Answers 0 and the name, or the errno of the failure.
int move_file_aside(const fs::path& file, const Clock& clock, fs::path& aside) {
  for (int attempt = 0; attempt < MAX_ASIDE_ATTEMPTS; ++attempt) {
    const std::string name = aside_name(file, clock, attempt);
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
      aside = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Writes `text` to a free aside name beside `file`, created 0600.
Result<fs::path> write_aside_copy(const fs::path& file, const Clock& clock, const std::string& text) {
  int last = 0;
  for (int attempt = 0; attempt < MAX_ASIDE_ATTEMPTS; ++attempt) {
    const std::string aside = aside_name(file, clock, attempt);
    Descriptor fd(::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      last = errno;
      if (last != EEXIST) break;
      continue;
    }
    if (auto w = write_all(fd.get(), text); w.is_err()) {
      ::unlink(aside.c_str());
      return err(w.error());
    }
    if (::fsync(fd.get()) != 0 || fd.close() != 0) {
      last = errno;
      ::unlink(aside.c_str());
      break;
    }
    return fs::path(aside);
  }
  return err(errno_text(last));
}

// A save in progress leaves "<name>.tmp-XXXXXX"; one still there when the
// store opens belongs to a process that was killed mid-save.
void remove_stale_temporary_files(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".tmp-";
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(it->path().c_str()) == 0) {
      LOG.info("Removed '{}', left by a save that did not finish", it->path().string());
    }
  }
}

}  // namespace

Result<std::shared_ptr<JsonFileStore>> JsonFileStore::open(const fs::path& file, const Clock& clock) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return err("Failed to create the folder of '" + file.string() + "': " + ec.message());
  std::shared_ptr<JsonFileStore> store(new JsonFileStore(file));
  remove_stale_temporary_files(file);

  auto read = read_store_file(file);
  if (read.is_err()) return std::move(read).take_error();
  if (!*read) return store;

  const std::string& text = **read;
  std::string why;
  if (nested_deeper_than(text, MAX_STORE_DEPTH)) {
    why = "nests deeper than " + std::to_string(MAX_STORE_DEPTH) + " levels";
  } else {
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_object()) {
      store->values_ = std::move(parsed);
      return store;
    }
    why = parsed.is_discarded() ? "is not valid JSON" : "does not hold a JSON object";
  }
  // Keep what was there for the user to recover; start empty.
  fs::path aside;
  if (const int e = move_file_aside(file, clock, aside); e != 0) {
    return err("Failed to move the unreadable '" + file.string() + "' aside: " + errno_text(e));
  }
  LOG.warn("The store file '{}' {}; moved it aside to '{}' and started empty", file.string(), why, aside.string());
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
  ++generation_;
}

bool JsonFileStore::holds_disk_content() const {
  std::lock_guard lock(mutex_);
  return generation_ == disk_generation_;
}

Result<fs::path> JsonFileStore::set_aside(const Clock& clock) {
  std::lock_guard lock(mutex_);
  const auto failed = [&](const std::string& why) { return err("Failed to set '" + path_.string() + "' aside: " + why); };
  fs::path aside;
  bool moved_file = false;
  if (generation_ == disk_generation_) {
    const int e = move_file_aside(path_, clock, aside);
    if (e != 0 && e != ENOENT) return failed(errno_text(e));
    moved_file = e == 0;
  }
  if (!moved_file) {
    auto copy = write_aside_copy(path_, clock, values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    if (copy.is_err()) return failed(copy.error());
    aside = *copy;
  }
  values_ = nlohmann::json::object();
  ++generation_;
  // With the file moved, the disk holds no store, as the memory now.
  if (moved_file) disk_generation_ = generation_;
  return aside;
}

Result<void> JsonFileStore::save() {
  std::string text;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    generation = generation_;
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
  std::lock_guard lock(mutex_);
  disk_generation_ = generation;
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
