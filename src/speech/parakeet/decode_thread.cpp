#include "speech/parakeet/decode_thread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "process/fatal_signal_stack.h"

namespace brindlow::speech::parakeet {
namespace {

struct DecodeCall {
  const std::function<void()>* work = nullptr;
  std::exception_ptr failure;
  bool done = false;
};

class DecodeThread {
 public:
  DecodeThread() : thread_([this] { serve(); }) { id_ = thread_.get_id(); }

  void run(const std::function<void()>& work) {
    if (std::this_thread::get_id() == id_) {
      work();
      return;
    }
    DecodeCall call{&work};
    std::unique_lock lock(mutex_);
    calls_.push_back(&call);
    wake_.notify_all();
    finished_.wait(lock, [&] { return call.done; });
    if (call.failure) std::rethrow_exception(call.failure);
  }

 private:
  void serve() {
    // The deepest work of a dictation runs here: an overflow in the
    // runtime must still leave its record and unmute the output.
    (void)process::ensure_fatal_signal_stack();
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !calls_.empty(); });
      DecodeCall* call = calls_.front();
      calls_.pop_front();
      lock.unlock();
      try {
        (*call->work)();
      } catch (...) {
        call->failure = std::current_exception();
      }
      lock.lock();
      call->done = true;
      finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<DecodeCall*> calls_;
  std::thread thread_;
  std::thread::id id_;
};

}  // namespace

void run_on_decode_thread(const std::function<void()>& work) {
  // Never destroyed: a recognition may still be asked for while the
  // process exits, and a joined thread would wait on it.
  static DecodeThread* const thread = new DecodeThread();
  thread->run(work);
}

}  // namespace brindlow::speech::parakeet
