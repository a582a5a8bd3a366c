/*
 * Decides whether a script file may run, and runs it as a child process with its output captured.
 * check_path resolves the path and records the file's device and inode;
 * open_authorized_external_script opens that file, confirms its identity, hashes it and compares
 * the result with the text in the secure store. The ExternalScript it returns owns the open
 * descriptor, and the run functions execute from that descriptor instead of looking the path up
 * again. The settings normaliser goes through the same checks, so a path it keeps has passed them
 * all at that moment.
 */
#include "security/external_script.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "common/child_signals.h"
#include "common/log.h"
#include "common/os_error.h"
#include "security/sha256.h"
#include "common/unicode.h"

extern char** environ;

namespace brindlow::security {
namespace {

namespace fs = std::filesystem;
const logging::Logger LOG("brindlow_app_lib::settings");

// Keeps the sink within the cap, while the flag records that something was dropped. With a cap of
// 10, 8 bytes held and 5 arriving, 2 are added and the flag is set; 2 arriving would fill the sink
// exactly and leave the flag alone.
void append_capped(std::string& sink, bool& truncated, const char* data, std::size_t n, std::size_t cap) {
  const std::size_t room = sink.size() < cap ? cap - sink.size() : 0;
  sink.append(data, std::min(n, room));
  if (n > room) truncated = true;
}
std::string text_of(const fs::path& p) { return unicode::to_valid_utf8(p.native()); }

// Device and inode identify the file itself, so a later open of the same path can be compared with
// what was checked here.
struct CheckedPath {
  std::string canonical;  // real bytes, for opening
  dev_t device = 0;
  ino_t inode = 0;
};

std::optional<std::string> real_path(const std::string& path, int& error) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) {
    error = errno;
    return std::nullopt;
  }
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// Compares whole path components, so "/a/scripts-old" is not inside "/a/scripts", which a plain
// prefix test would accept. The folder is not inside itself. Nothing is looked up on disk and ".."
// is not resolved, so callers pass canonical or normalised paths.
bool is_inside(const fs::path& child, const fs::path& folder) {
  auto c = child.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++c) {
    if (f->empty()) continue;  // a trailing separator of the folder
    if (c == child.end() || *c != *f) return false;
  }
  return c != child.end();
}

Result<fs::path> ensure_scripts_folder(const AppPaths& paths) {
  if (paths.data_dir.empty())
    return err("Failed to resolve app data directory: the home folder is not known (HOME is unset)");
  const fs::path folder = paths.data_dir / EXTERNAL_SCRIPTS_DIR_NAME;
  auto fail = [&](const std::string& why) {
    return err("Failed to initialize the external scripts directory '" + text_of(folder) + "': " + why);
  };
  std::error_code ec;
  fs::create_directories(paths.data_dir, ec);
  if (ec) return fail(ec.message());
  // Only the user may place a script where the application will run it from.
  if (::mkdir(folder.c_str(), 0700) != 0) {
    const int e = errno;
    // A folder that already exists is the usual case and counts as success, also when another
    // thread has just made it; its mode is left as it is. A plain file under that name is an
    // error.
    if (e != EEXIST) return fail(os_error_message(e));
    if (!fs::is_directory(folder, ec)) return fail(os_error_message(EEXIST));
  }
  return folder;
}

Result<CheckedPath> check_path(const AppPaths& paths, std::string_view raw) {
  const std::string trimmed(unicode::trim_white_space(raw));
  if (trimmed.empty()) return err("External script path is empty");
  auto folder_result = ensure_scripts_folder(paths);
  if (folder_result.is_err()) return std::move(folder_result).take_error();
  const fs::path folder = *folder_result;
  if (trimmed.front() != '/')
    return err("External scripts must use an absolute path inside '" + text_of(folder) + "'");

  int error = 0;
  // Both sides of the later comparison must be resolved: if the home folder is reached through a
  // link, the script's canonical path would not start with the folder as configured.
  const fs::path canonical_folder = real_path(folder.native(), error).value_or(folder.native());
  // The place is checked first, from the path as written: a path written
  // outside the folder gets the same answer whether anything is there or
  // not, so the answer tells nothing about the rest of the disk. (Written
  // through a link elsewhere, it may still resolve to a script inside.)
  const std::string outside = "External scripts must live inside '" + text_of(canonical_folder) + "'";
  // Folding ".." here makes a path such as "<folder>/../x" count as outside before the disk is
  // asked about it.
  const fs::path written = fs::path(trimmed).lexically_normal();
  const auto in_folder = [&](const fs::path& p) {
    return p == canonical_folder || is_inside(p, canonical_folder) || p == folder.lexically_normal() ||
           is_inside(p, folder.lexically_normal());
  };
  const bool written_in_place = in_folder(written);
  auto canonical = real_path(trimmed, error);
  if (!canonical) {
    if (!written_in_place) return err(outside);
    return err("Failed to resolve external script path '" + unicode::to_valid_utf8(trimmed) + "': " + os_error_message(error));
  }
  const std::string canonical_text = unicode::to_valid_utf8(*canonical);
  // The resolved path has the last word, so a link inside the folder that points elsewhere is
  // refused. The folder itself is let through, to get the "must point to a file" answer below.
  if (*canonical != canonical_folder && !is_inside(*canonical, canonical_folder)) return err(outside);

  struct stat st {};
  if (::stat(canonical->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return err("External script '" + canonical_text + "' must point to a file");
  // One execute bit of the three is enough: 0644 is refused, 0744 passes. Whether this user may
  // run the file is settled by the exec.
  if ((st.st_mode & 0111) == 0) return err("External script '" + canonical_text + "' must be executable");
  return CheckedPath{*canonical, st.st_dev, st.st_ino};
}

// No link is followed in the last component; a FIFO put in the file's place
// cannot block the open.
Result<int> open_script(const std::string& path) {
  // Close-on-exec keeps the descriptor out of other programs this process starts; the child that
  // runs the script clears the flag for itself.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return err("Failed to read external script for authorization: " + os_error_message(errno));
  return fd;
}

// The stored text is compared as a whole string, so a change of spacing, order or digest format
// would invalidate the authorisations already saved. The replace handler keeps dump from throwing
// on bytes that are not UTF-8.
std::string authorization_text(const std::string& canonical_text, const std::string& digest) {
  return nlohmann::json::array({canonical_text, digest})
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<std::string> authorization_from_fd(int fd, const std::string& canonical_text) {
  auto digest = sha256_hex_of_fd(fd);
  if (digest.is_err()) return err("Failed to read external script for authorization: " + digest.error());
  return authorization_text(canonical_text, *digest);
}

}  // namespace

ExternalScript::ExternalScript(int fd, std::string canonical_path)
    : fd_(fd), canonical_path_(std::move(canonical_path)) {}

Result<std::string> validate_external_script_path(const AppPaths& paths, std::string_view path) {
  auto checked = check_path(paths, path);
  if (checked.is_err()) return std::move(checked).take_error();
  return unicode::to_valid_utf8(checked->canonical);
}

// Does not check the folder or the execute bits; it expects a path that
// validate_external_script_path has returned.
Result<std::string> external_script_authorization(const std::string& canonical_path) {
  auto fd = open_script(canonical_path);
  if (fd.is_err()) return std::move(fd).take_error();
  UniqueFd guard(*fd);
  return authorization_from_fd(guard.get(), unicode::to_valid_utf8(canonical_path));
}

Result<ExternalScript> open_authorized_external_script(const AppPaths& paths, SecureStore& store,
                                                       std::string_view path) {
  auto checked = check_path(paths, path);
  if (checked.is_err()) return std::move(checked).take_error();
  const std::string canonical_text = unicode::to_valid_utf8(checked->canonical);

  auto fd = open_script(checked->canonical);
  if (fd.is_err()) return std::move(fd).take_error();
  UniqueFd guard(*fd);
  // Asks the descriptor, not the path, so a file renamed into place after check_path shows up as a
  // different inode. The mode is tested again because it can change while the inode stays the
  // same.
  struct stat st {};
  if (::fstat(guard.get(), &st) != 0)
    return err("Failed to read external script for authorization: " + os_error_message(errno));
  // The descriptor must hold the very file the path check approved.
  if (st.st_dev != checked->device || st.st_ino != checked->inode || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0)
    return err("External script path or contents changed after authorization");

  auto expected = authorization_from_fd(guard.get(), canonical_text);
  if (expected.is_err()) return std::move(expected).take_error();
  const std::optional<std::string> stored = store.get_secret_value(EXTERNAL_SCRIPT_AUTHORIZATION_ACCOUNT);
  if (!stored) return err("External script must be selected again before it can run");
  if (*stored != *expected) return err("External script path or contents changed after authorization");
  return ExternalScript(guard.release(), canonical_text);
}

// The descriptor is closed on return, so the answer describes this moment only; a run has to start
// from open_authorized_external_script.
Result<std::string> validate_authorized_external_script(const AppPaths& paths, SecureStore& store,
                                                        std::string_view path) {
  auto script = open_authorized_external_script(paths, store, path);
  if (script.is_err()) return std::move(script).take_error();
  return script->canonical_path();
}

bool sanitize_external_script_path(const AppPaths& paths, SecureStore& store,
                                   std::optional<std::string>& external_script_path) {
  if (!external_script_path) return false;
  if (unicode::trim_white_space(*external_script_path).empty()) {
    external_script_path.reset();
    return true;
  }
  auto canonical = validate_authorized_external_script(paths, store, *external_script_path);
  if (canonical.is_err()) {
    LOG.warn("Discarding invalid external script path '{}': {}", *external_script_path, canonical.error());
    external_script_path.reset();
    return true;
  }
  if (*canonical == *external_script_path) return false;
  external_script_path = std::move(*canonical);
  return true;
}

Result<ScriptRun> run_external_script_bounded(const ExternalScript& script,
                                              const std::vector<std::string>& args,
                                              std::chrono::milliseconds time_limit, std::size_t output_cap_bytes) {
  auto fail = [&](int e) {
    return err("Failed to execute external script '" + script.canonical_path() + "': " + os_error_message(e));
  };
  if (script.fd() < 0) return fail(EBADF);

  // argv points into these strings, so the vector must be complete before the pointers are taken:
  // adding to it later could move them. The exec needs the closing null pointer.
  std::vector<std::string> argv_storage{script.canonical_path()};
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  UniqueFd null_in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (null_in.get() < 0) return fail(errno);
  // Close-on-exec is set as each pipe is created, so a fork in another thread cannot pass the ends
  // on to its program. The copies dup2 makes in the child do not carry the flag, which is why 0, 1
  // and 2 survive the exec.
  int out_pipe[2], err_pipe[2], exec_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return fail(errno);
  UniqueFd out_r(out_pipe[0]), out_w(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return fail(errno);
  UniqueFd err_r(err_pipe[0]), err_w(err_pipe[1]);
  // Closed by a successful exec; carries errno back when the exec fails.
  if (::pipe2(exec_pipe, O_CLOEXEC) != 0) return fail(errno);
  UniqueFd exec_r(exec_pipe[0]), exec_w(exec_pipe[1]);

  const pid_t pid = ::fork();
  if (pid < 0) return fail(errno);
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec: the parent has
    // other threads.
    ::dup2(null_in.get(), 0);
    ::dup2(out_w.get(), 1);
    ::dup2(err_w.get(), 2);
    // An interpreter named by "#!" opens the script through /dev/fd, so the
    // descriptor has to survive the exec.
    ::fcntl(script.fd(), F_SETFD, 0);
    // The signal mask is inherited through an exec, so without this the script would start with
    // whatever signals the forking thread had blocked.
    unblock_all_signals_in_child();
    ::fexecve(script.fd(), argv.data(), environ);
    // _exit skips exit handlers and the stdio buffers copied from the parent, which would
    // otherwise be flushed twice.
    const int e = errno;
    (void)!::write(exec_w.get(), &e, sizeof e);
    ::_exit(127);
  }
  // The parent must give up its write ends, or its own copies would keep the pipes from reaching
  // end of file: the read below would block after a successful exec, and the output streams would
  // never close.
  out_w.reset();
  err_w.reset();
  exec_w.reset();

  int exec_errno = 0;
  ssize_t got;
  do got = ::read(exec_r.get(), &exec_errno, sizeof exec_errno);
  while (got < 0 && errno == EINTR);
  if (got > 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return fail(exec_errno);
  }

  ScriptRun run;
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  pollfd fds[2] = {{out_r.get(), POLLIN, 0}, {err_r.get(), POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  bool truncated[2] = {false, false};
  int open_streams = 2;
  char buffer[16 * 1024];
  bool exited = false;
  int status = 0;
  // A script may leave a background child holding the pipes open; the run
  // ends when the script itself has exited and the pipes are drained, or at
  // the deadline.
  while (!run.timed_out) {
    if (!exited) {
      // Once reaped, the pid may be given to another process, so `exited` prevents a second wait.
      // The time limit sets timed_out only while it is false, so the kill below cannot hit a
      // stranger.
      pid_t w = ::waitpid(pid, &status, WNOHANG);
      if (w == pid) exited = true;
    }
    if (open_streams == 0 && exited) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (exited) break;  // only a leftover grandchild holds the pipes
      run.timed_out = true;
      break;
    }
    // While the script runs, wake now and then to notice its exit even
    // when it has handed its pipes to a child.
    int wait_ms = static_cast<int>(std::min<long long>(left.count(), open_streams == 0 || exited ? 10 : 50));
    int ready = ::poll(fds, 2, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        append_capped(*sinks[i], truncated[i], buffer, static_cast<std::size_t>(n), output_cap_bytes);
      } else if (n == 0 || errno != EINTR) {
        // poll ignores a negative descriptor. The pipe end itself stays open until its UniqueFd is
        // destroyed.
        fds[i].fd = -1;
        --open_streams;
      }
    }
    // `exited` was set before this poll, so whatever the script wrote was already in the pipes; a
    // poll that finds nothing means it has been read.
    if (exited && ready == 0) break;  // exited and nothing more to read now
  }
  if (run.timed_out) ::kill(pid, SIGKILL);
  if (!exited) {
    pid_t waited;
    do waited = ::waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited < 0) return fail(errno);
  }
  for (int i = 0; i < 2; ++i) {
    if (truncated[i]) sinks[i]->append(OUTPUT_TRUNCATED_MARK);
  }
  // A run that timed out reports no exit code, even if the script managed to finish just before
  // the kill.
  if (!run.timed_out && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}


// The result has no field for a timeout, so a run killed at the limit would look like one ended by
// a signal.
Result<ExternalScriptExit> run_external_script(const ExternalScript& script, const std::vector<std::string>& args) {
  // No limit a user could meet: a year of run time, every byte kept.
  auto ran = run_external_script_bounded(script, args, std::chrono::hours(24 * 365),
                                         std::numeric_limits<std::size_t>::max());
  if (ran.is_err()) return std::move(ran).take_error();
  ScriptRun& run = ran.value();
  return ExternalScriptExit{run.exit_code, std::move(run.out), std::move(run.err)};
}

}  // namespace brindlow::security
