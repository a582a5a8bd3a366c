/*
 * Reads small files whole, replaces them through a temporary file and a rename, and gives unusable
 * ones a new name. `StoreFile::load` clears leftovers, reads, parses and, on failure, moves the
 * file aside; the outcome of that move sets `writable_`, which `StoreFile::replace` checks before
 * it writes. A move made this way is also noted in one process-wide, mutex-guarded record that
 * queues entries until a listener is installed. `load` therefore has to come before the first
 * `replace`.
 */
#include "common/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/log.h"
#include "common/os_error.h"
#include "common/read_all.h"
#include "common/unique_fd.h"
#include "common/write_all.h"

namespace brindlow {
namespace fs = std::filesystem;

namespace {

const logging::Logger LOG("brindlow_app_lib::store_file");

// With the clock at 1700000000000 ms, "a.json" gives "a.json.corrupt-1700000000000" on attempt 0
// and the same with "-2" on attempt 2. The clock is read again on each call, so the number may
// change between attempts.
std::string aside_name(const fs::path& file, const Clock& clock, int attempt, AsideReason reason) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.system_now().time_since_epoch()).count();
  std::string name = file.string() + (reason == AsideReason::Untrusted ? ".untrusted-" : ".corrupt-") + std::to_string(ms);
  if (attempt > 0) name += "-" + std::to_string(attempt);
  return name;
}

constexpr int MAX_ASIDE_ATTEMPTS = 100;

}  // namespace

Result<std::optional<std::string>> read_store_file(const fs::path& file) {
  const auto failed = [&](const std::string& why) { return err("Failed to read '" + file.string() + "': " + why); };
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return failed(os_error_message(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failed(os_error_message(errno));
  // Checked on the open descriptor, not the path, so the file tested is the one read below.
  if (!S_ISREG(info.st_mode)) return failed("not a regular file");
  std::string text;
  if (const int e = read_all(fd.get(), text); e != 0) return failed(os_error_message(e));
  return std::optional<std::string>(std::move(text));
}

std::optional<StoreWriteFailure> replace_store_file_contents(const fs::path& file, std::string_view text) {
  // mkstemp writes the chosen letters over the X's, so `tmp` then holds the real name. The file
  // sits beside the target because rename cannot cross file systems.
  std::string tmp = file.string() + ".tmp-XXXXXX";
  // mkstemp creates the file 0600.
  UniqueFd fd(::mkstemp(tmp.data()));
  if (fd.get() < 0) {
    const int e = errno;
    return StoreWriteFailure{StoreWriteStep::CreateTemporary, os_error_message(e), e};
  }
  // `code` is taken by value before unlink runs, since unlink may change errno.
  const auto fail = [&](StoreWriteStep step, int code) {
    ::unlink(tmp.c_str());
    return StoreWriteFailure{step, os_error_message(code), code};
  };
  if (const int e = write_all(fd.get(), text); e != 0) return fail(StoreWriteStep::Write, e);
  // The data must reach the disk before the rename; otherwise a crash could leave the target's
  // name on an empty or partial file.
  if (::fsync(fd.get()) != 0) return fail(StoreWriteStep::Write, errno);
  // Closed by hand because the destructor would drop the error, and the rename must not follow a
  // failed write.
  if (const int e = fd.close(); e != 0) return fail(StoreWriteStep::Write, e);
  if (::rename(tmp.c_str(), file.c_str()) != 0) return fail(StoreWriteStep::Replace, errno);
  // The rename itself is durable only once the folder is flushed.
  fs::path folder = file.parent_path();
  // A bare name such as "a.json" has an empty parent path and lives in the current folder.
  if (folder.empty()) folder = ".";
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure here is not reported: the target already has its new content, while a reported
  // failure tells the caller that it is unchanged.
  if (dir.get() >= 0) ::fsync(dir.get());
  return std::nullopt;
}

Result<void> replace_store_file(const fs::path& file, std::string_view text) {
  if (auto failure = replace_store_file_contents(file, text)) return err(std::move(failure->reason));
  return ok();
}

Result<void> write_store_file(const fs::path& file, std::string_view text) {
  auto failure = replace_store_file_contents(file, text);
  if (!failure) return ok();
  switch (failure->step) {
    case StoreWriteStep::CreateTemporary:
      return err("Failed to create a temporary file beside '" + file.string() + "': " + failure->reason);
    case StoreWriteStep::Write: return err("Failed to write '" + file.string() + "': " + failure->reason);
    case StoreWriteStep::Replace: break;
  }
  return err("Failed to replace '" + file.string() + "': " + failure->reason);
}

int move_store_file_aside(const fs::path& file, const Clock& clock, fs::path& aside, AsideReason reason) {
  for (int attempt = 0; attempt < MAX_ASIDE_ATTEMPTS; ++attempt) {
    const std::string name = aside_name(file, clock, attempt, reason);
    // RENAME_NOREPLACE joins the test for a free name and the rename in one step, so a file that
    // appears in between is not lost. A taken name answers EEXIST and leads to the next attempt;
    // any other error ends the loop.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
      aside = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

Result<fs::path> write_store_aside_copy(const fs::path& file, const Clock& clock, std::string_view text,
                                        AsideReason reason) {
  int last = 0;
  for (int attempt = 0; attempt < MAX_ASIDE_ATTEMPTS; ++attempt) {
    const std::string aside = aside_name(file, clock, attempt, reason);
    // O_EXCL makes creation fail with EEXIST when the name is taken, so an earlier copy is never
    // opened or truncated.
    UniqueFd fd(::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      last = errno;
      if (last != EEXIST) break;
      continue;
    }
    if (const int e = write_all(fd.get(), text); e != 0) {
      ::unlink(aside.c_str());
      return err(os_error_message(e));
    }
    // Either call leaves its error in errno, which is saved before unlink can change it. When
    // fsync fails, close is skipped and the destructor closes the descriptor.
    if (::fsync(fd.get()) != 0 || fd.close() != 0) {
      last = errno;
      ::unlink(aside.c_str());
      break;
    }
    return fs::path(aside);
  }
  return err(os_error_message(last));
}

namespace {

// `mutex` guards both other fields. Entries join `before_listener` only while `listener` is empty.
struct SetAsideRecord {
  std::mutex mutex;
  std::vector<SetAsideStore> before_listener;
  std::function<void(const SetAsideStore&)> listener;
};

// Built on first use, so a store set aside during static initialisation can already be recorded.
SetAsideRecord& set_aside_record() {
  static SetAsideRecord record;
  return record;
}

}  // namespace

std::string set_aside_store_notice(const SetAsideStore& moved) {
  return "The file '" + moved.original.string() + "' " + moved.why + ". It was kept as '" + moved.aside.string() +
         "' and a new one was started.";
}

void note_store_set_aside(SetAsideStore moved) {
  std::function<void(const SetAsideStore&)> listener;
  {
    auto& record = set_aside_record();
    std::lock_guard lock(record.mutex);
    if (!record.listener) {
      record.before_listener.push_back(std::move(moved));
      return;
    }
    // Copied so that the call happens without the lock: a listener may then use these functions
    // itself without deadlock. Calls from several threads can overlap.
    listener = record.listener;
  }
  listener(moved);
}

void on_store_set_aside(std::function<void(const SetAsideStore&)> listener) {
  std::vector<SetAsideStore> waiting;
  {
    auto& record = set_aside_record();
    std::lock_guard lock(record.mutex);
    // Installing and taking the queue under one lock means that an entry is either waiting here or
    // goes straight to the listener, not both. An empty listener makes later entries queue again.
    record.listener = listener;
    waiting.swap(record.before_listener);
  }
  if (!listener) return;
  for (const auto& moved : waiting) listener(moved);
}

bool set_aside_unreadable_store(const fs::path& file, const Clock& clock, std::string_view why) {
  fs::path aside;
  if (const int e = move_store_file_aside(file, clock, aside); e != 0) {
    LOG.warn("The store file '{}' {} and could not be moved aside: {}", file.string(), why, os_error_message(e));
    return false;
  }
  LOG.warn("The store file '{}' {}; moved it aside to '{}' and started empty", file.string(), why, aside.string());
  note_store_set_aside({file, aside, std::string(why)});
  return true;
}

std::error_code create_private_folders(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return {};
  // Parents come first: for "/a/b/c" with only "/a" present, "b" is made, then "c". The root is
  // its own parent, which would recurse for ever without the second test.
  if (auto parent = folder.parent_path(); !parent.empty() && parent != folder) {
    if (auto failed = create_private_folders(parent)) return failed;
  }
  if (::mkdir(folder.c_str(), 0700) == 0) return {};
  const int e = errno;
  // Made meanwhile by someone else is fine; a file in its place is not.
  if (e == EEXIST && fs::is_directory(folder, ec)) return {};
  // EEXIST here means that something other than a folder holds the name, so the caller is told
  // ENOTDIR.
  return {e == EEXIST ? ENOTDIR : e, std::generic_category()};
}

void remove_stale_temporary_files(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".tmp-";
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Six is the number of letters mkstemp fills in: for "words.json" the prefix has 15
    // characters, so only names of 21 match. A save under way on the same file would lose its
    // temporary file here, so this must not overlap one.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat info {};
    // lstat does not follow links, so a symbolic link with a matching name is left alone.
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(it->path().c_str()) == 0) {
      LOG.info("Removed '{}', left by a save that did not finish", it->path().string());
    }
  }
}

bool StoreFile::load(const Clock& clock, const std::function<Result<void>(std::string_view)>& parse) {
  remove_stale_temporary_files(file_);
  auto read = read_store_file(file_);
  std::string why;
  if (read.is_ok()) {
    // A missing file is no failure: `writable_` stays true and the first save creates it.
    if (!*read) return false;
    auto parsed = parse(**read);
    if (parsed.is_ok()) return true;
    why = "does not parse (" + parsed.error() + ")";
  } else {
    why = "cannot be read (" + read.error() + ")";
  }
  writable_ = set_aside_unreadable_store(file_, clock, why);
  return false;
}

Result<void> StoreFile::replace(std::string_view text) const {
  if (!writable_) return err("'" + file_.string() + "' could not be read or moved aside; it is kept as it is");
  return replace_store_file(file_, text);
}

}  // namespace brindlow
