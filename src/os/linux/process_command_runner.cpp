// CommandRunner over posix_spawnp: the argument list goes to the program
// as it is, so no text from outside is ever read by a shell.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/child_signals.h"
#include "os/system_audio.h"

// Runs a program and returns what it wrote to standard output as valid UTF-8. The runner starts
// the child with its output on a pipe, reads until the pipe ends, reaps the child and only then
// cleans the bytes. An error comes back when the pipe or the start fails; the child's exit status
// does not affect the result.
extern char** environ;

namespace brindlow::os {

namespace {

// Invalid UTF-8 bytes become U+FFFD, one per byte that starts no valid sequence.
std::string utf8_lossy(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    // The lead byte gives the length: 0xE2 >> 4 is 0xE, so 3 bytes. Length 0 marks a stray
    // continuation byte or a lead above 0xF7.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + len <= bytes.size();
    for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(bytes[i + k]) >> 6) == 0x2;
    if (ok && len > 1) {
      // The mask keeps the lead byte's payload, 0x0F for three bytes: E2 82 AC gives 2, then 0x82,
      // then 0x20AC.
      std::uint32_t cp = c & (0x7F >> len);
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      static constexpr std::uint32_t MIN_FOR_LEN[] = {0, 0, 0x80, 0x800, 0x10000};
      // Refuses overlong forms, surrogates and values past U+10FFFF: C0 80 decodes to 0, below
      // 0x80, so it becomes two replacement characters.
      ok = cp >= MIN_FOR_LEN[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(bytes, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

class ProcessCommandRunner final : public CommandRunner {
 public:
  Result<std::string> run(const std::string& program, const std::vector<std::string>& args) override {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return err(std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const UnblockedSpawnAttributes attributes;
    int spawned = posix_spawnp(&pid, program.c_str(), &actions, attributes.get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before the read loop, or read would never report end of
    // file.
    close(pipe_fds[1]);
    if (spawned != 0) {
      close(pipe_fds[0]);
      return err(std::strerror(spawned));
    }
    std::string output;
    char buffer[4096];
    // Read to the end before waitpid: a child that fills the pipe blocks until someone reads.
    while (true) {
      ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
      if (n > 0) {
        output.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return utf8_lossy(output);
  }
};

}  // namespace

std::shared_ptr<CommandRunner> make_process_command_runner() { return std::make_shared<ProcessCommandRunner>(); }

}  // namespace brindlow::os
