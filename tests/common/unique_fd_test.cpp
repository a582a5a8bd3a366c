#include "common/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <utility>

namespace brindlow {
namespace {

// A pipe whose write end goes to the owner under test. Its read end tells
// whether that write end is still open anywhere, which stays true even if
// another thread reuses the descriptor number after the close.
struct Pipe {
  Pipe() {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    reader = UniqueFd(ends[0]);
    write_end = ends[1];
  }
  bool writer_closed() const {
    char byte;
    return ::read(reader.get(), &byte, 1) == 0;  // EOF; -1 with EAGAIN while open
  }
  UniqueFd reader;
  int write_end = -1;
};

// Each way the descriptor can leave an owner: closed once, by the owner
// that holds it last, and never by one it was moved or released from.
TEST(UniqueFd, ClosesWhatItHoldsExactlyOnce) {
  Pipe scoped;
  { UniqueFd owner(scoped.write_end); }
  EXPECT_TRUE(scoped.writer_closed()) << "the destructor closes";

  Pipe moved;
  {
    UniqueFd first(moved.write_end);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.valid());
    UniqueFd third;
    third = std::move(second);
    EXPECT_EQ(third.get(), moved.write_end);
    EXPECT_FALSE(moved.writer_closed()) << "a move closes nothing";
  }
  EXPECT_TRUE(moved.writer_closed());

  Pipe replaced, next;
  {
    UniqueFd owner(replaced.write_end);
    owner.reset(next.write_end);
    EXPECT_TRUE(replaced.writer_closed()) << "reset closes the one it held";
    EXPECT_FALSE(next.writer_closed());
  }
  EXPECT_TRUE(next.writer_closed());

  Pipe released;
  {
    UniqueFd owner(released.write_end);
    EXPECT_EQ(owner.release(), released.write_end);
  }
  EXPECT_FALSE(released.writer_closed()) << "a released descriptor is the caller's";
  UniqueFd caller(released.write_end);
}

// close() is how a writer learns of a deferred write error: it answers
// close's errno, and nothing once the owner holds none.
TEST(UniqueFd, CloseAnswersTheErrorOfTheClose) {
  Pipe pipe;
  UniqueFd owner(pipe.write_end);
  EXPECT_EQ(owner.close(), 0);
  EXPECT_FALSE(owner.valid());
  EXPECT_TRUE(pipe.writer_closed());
  EXPECT_EQ(owner.close(), 0) << "nothing held: nothing to close";

  // No process has this many descriptors: the close fails.
  UniqueFd nothing(INT_MAX);
  EXPECT_EQ(nothing.close(), EBADF);
  EXPECT_FALSE(nothing.valid());
}

}  // namespace
}  // namespace brindlow
