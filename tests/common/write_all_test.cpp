#include "common/write_all.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "common/read_all.h"
#include "common/unique_fd.h"

namespace brindlow {
namespace {

extern "C" void ignore_signal(int) {}

// A one-page pipe drained slowly by a reader that keeps interrupting the
// writer with a signal installed without SA_RESTART: the writer meets both
// short writes and EINTR, and every byte must still arrive once, in order.
// SIGUSR1 handled without SA_RESTART while it lives, so a system call it
// interrupts fails with EINTR instead of going on.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction quiet {};
    quiet.sa_handler = ignore_signal;
    sigemptyset(&quiet.sa_mask);
    installed_ = ::sigaction(SIGUSR1, &quiet, &before_) == 0;
  }
  ~InterruptingSignal() {
    if (installed_) ::sigaction(SIGUSR1, &before_, nullptr);
  }
  bool installed() const { return installed_; }

 private:
  struct sigaction before_ {};
  bool installed_ = false;
};

struct PipeEnds {
  UniqueFd reader;
  UniqueFd writer;
};

PipeEnds make_pipe_ends() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Bytes that show a lost, doubled or moved block.
std::string patterned(std::size_t size, std::size_t step) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * step % 251);
  return bytes;
}

TEST(WriteAll, ShortWritesAndInterruptionsLoseNothing) {
  InterruptingSignal interrupting;
  ASSERT_TRUE(interrupting.installed());

  PipeEnds pipe = make_pipe_ends();
  UniqueFd& reader = pipe.reader;
  UniqueFd& writer = pipe.writer;
  ASSERT_GE(writer.get(), 0);
  ::fcntl(writer.get(), F_SETPIPE_SZ, 4096);

  const std::string sent = patterned(1 << 20, 7);

  const pthread_t writing_thread = ::pthread_self();
  std::string received;
  std::thread drain([&] {
    char block[1500];
    for (int reads = 0;; ++reads) {
      if (reads % 4 == 0) ::pthread_kill(writing_thread, SIGUSR1);
      const ssize_t got = ::read(reader.get(), block, sizeof block);
      if (got <= 0) break;
      received.append(block, static_cast<std::size_t>(got));
    }
  });
  const int error = write_all(writer.get(), sent);
  writer.reset();
  drain.join();

  EXPECT_EQ(error, 0);
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

TEST(WriteAll, AFailedWriteAnswersItsErrno) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  // The read end of a pipe cannot be written.
  EXPECT_EQ(write_all(read_end.get(), "x"), EBADF);
  EXPECT_EQ(write_all(read_end.get(), ""), 0) << "nothing to write is not a failure";

  auto failed = try_write_all(read_end.get(), "x");
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error(), "Bad file descriptor (os error 9)");
  EXPECT_TRUE(try_write_all(write_end.get(), "x").is_ok());
}

// A reader whose pipe holds less than it asks for and is interrupted by
// signals between the writer's pieces: every byte arrives once, in order,
// and a short read is never taken for the end of the file.
TEST(ReadAll, ShortReadsAndInterruptionsLoseNothing) {
  InterruptingSignal interrupting;
  ASSERT_TRUE(interrupting.installed());

  PipeEnds pipe = make_pipe_ends();
  UniqueFd& reader = pipe.reader;
  UniqueFd& writer = pipe.writer;
  ASSERT_GE(writer.get(), 0);
  const std::string sent = patterned(300000, 13);

  const pthread_t reading_thread = ::pthread_self();
  std::thread feed([&] {
    for (std::size_t at = 0; at < sent.size(); at += 1000) {
      ::pthread_kill(reading_thread, SIGUSR1);
      ASSERT_EQ(write_all(writer.get(), std::string_view(sent).substr(at, 1000)), 0);
    }
    writer.reset();
  });
  std::string received = "kept:";
  const int error = read_all(reader.get(), received);
  feed.join();

  EXPECT_EQ(error, 0);
  EXPECT_TRUE(received == "kept:" + sent) << "read " << received.size() << " of " << sent.size() + 5;
}

TEST(ReadAll, StopsAtTheLimitAtTheCallersWordAndAtAFailure) {
  PipeEnds pipe = make_pipe_ends();
  UniqueFd& reader = pipe.reader;
  UniqueFd& writer = pipe.writer;
  ASSERT_GE(writer.get(), 0);
  ASSERT_EQ(write_all(writer.get(), std::string(100, 'x')), 0);

  // Bounded: more than the limit is in, and the reading stopped there
  // rather than waiting for the writer to finish.
  std::string bounded;
  EXPECT_EQ(read_all(reader.get(), bounded, 10), 0);
  EXPECT_GT(bounded.size(), 10u);

  ASSERT_EQ(write_all(writer.get(), "abc"), 0);
  writer.reset();
  int chunks = 0;
  EXPECT_EQ(read_chunks(reader.get(), [&](std::string_view) { return ++chunks < 1; }), 0);
  EXPECT_EQ(chunks, 1) << "a chunk answered false ends the reading";

  // Fewer bytes than asked only at the end of the file.
  char block[8];
  std::size_t got = 99;
  EXPECT_EQ(read_up_to(reader.get(), block, sizeof block, got), 0);
  EXPECT_EQ(got, 0u);

  std::string none;
  EXPECT_EQ(read_all(-1, none), EBADF);
  EXPECT_EQ(read_up_to(-1, block, sizeof block, got), EBADF);
}

TEST(WriteAll, TellsHowMuchWentBeforeAFailure) {
  PipeEnds pipe = make_pipe_ends();
  UniqueFd& read_end = pipe.reader;
  UniqueFd& write_end = pipe.writer;
  ASSERT_GE(write_end.get(), 0);
  ::fcntl(write_end.get(), F_SETPIPE_SZ, 4096);
  ::fcntl(write_end.get(), F_SETFL, O_NONBLOCK);
  const std::string line(10000, 'y');
  std::size_t written = 0;
  // The pipe takes one page and then refuses without waiting.
  EXPECT_EQ(write_all(write_end.get(), line, written), EAGAIN);
  EXPECT_EQ(written, 4096u);
  std::string drained;
  ::fcntl(read_end.get(), F_SETFL, O_NONBLOCK);
  EXPECT_EQ(read_all(read_end.get(), drained), EAGAIN) << "an empty non-blocking pipe is a failure, not an end";
  EXPECT_EQ(drained.size(), 4096u);
  EXPECT_EQ(write_all(write_end.get(), "z", written), 0);
  EXPECT_EQ(written, 1u);
}

}  // namespace
}  // namespace brindlow
