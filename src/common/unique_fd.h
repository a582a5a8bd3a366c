#pragma once
// Sole owner of one open file descriptor: closes it when it goes out of scope,
// so no early return leaks it. Moves, never copies. -1 means none.
//
// Thread-safety: none of its own; one owner at a time, like the descriptor.

namespace brindlow {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the one held (its close error is lost) and takes `fd`.
  void reset(int fd = -1) noexcept;
  // Closes now and answers 0, or close's errno: a write the kernel deferred
  // can fail only here, so a writer that must know calls this, not reset.
  // 0 when none is held.
  int close() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace brindlow
