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

#include "common/unique_fd.h"

namespace brindlow {
namespace {

extern "C" void ignore_signal(int) {}

// A one-page pipe drained slowly by a reader that keeps interrupting the
// writer with a signal installed without SA_RESTART: the writer meets both
// short writes and EINTR, and every byte must still arrive once, in order.
TEST(WriteAll, ShortWritesAndInterruptionsLoseNothing) {
  struct sigaction quiet {};
  quiet.sa_handler = ignore_signal;
  sigemptyset(&quiet.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &before), 0);

  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  UniqueFd reader(ends[0]);
  UniqueFd writer(ends[1]);
  ::fcntl(writer.get(), F_SETPIPE_SZ, 4096);

  std::string sent(1 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 % 251);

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
  ::sigaction(SIGUSR1, &before, nullptr);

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

}  // namespace
}  // namespace brindlow
