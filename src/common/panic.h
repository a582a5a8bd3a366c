#pragma once
// Panics: failures that no caller can handle (a broken invariant, a thread
// that cannot be created). A panic is an exception escaping a task; the
// process-wide hook records it (the start-up crash log) before the task ends.
//
// Thread-safety: the hook is set once at process start and read from any
// thread; report_panic may run concurrently on several threads.

#include <functional>
#include <source_location>
#include <stdexcept>
#include <string>

namespace brindlow {

// Thrown by panic(); carries where it was raised.
class Panic : public std::runtime_error {
 public:
  Panic(const std::string& message, std::source_location location)
      : std::runtime_error(message), location_(location) {}
  const std::source_location& location() const { return location_; }

 private:
  std::source_location location_;
};

[[noreturn]] void panic(const std::string& message,
                        std::source_location location = std::source_location::current());

// "panicked at FILE:LINE:COL" plus ":\nMESSAGE" when there is a message.
std::string panic_description(const std::string& file, unsigned line, unsigned column,
                              const std::string& message);

// The description of whatever exception is in flight (call inside a catch).
std::string describe_current_exception();

using PanicHook = std::function<void(const std::string& description)>;

// Replaces the hook and returns the one installed before. The initial hook
// prints the description to standard error.
PanicHook set_panic_hook(PanicHook hook);
void report_panic(const std::string& description);

// Runs fn; an exception escaping it is reported as a panic and swallowed, so
// one failed task never ends the process. Returns false when fn panicked.
bool run_catching_panic(const std::function<void()>& fn);

}  // namespace brindlow
