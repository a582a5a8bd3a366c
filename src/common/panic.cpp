/*
 * Raises Panic exceptions, describes whatever exception is in flight and hands that text to one
 * process-wide hook. run_catching_panic joins the steps: it catches, describes, reports and
 * answers false. The hook is guarded by a mutex that is held while it is copied or swapped, not
 * while it runs.
 */
#include "common/panic.h"

#include <cstdio>
#include <exception>
#include <mutex>

namespace brindlow {
namespace {

void default_hook(const std::string& description) {
  std::fprintf(stderr, "%s\n", description.c_str());
  std::fflush(stderr);
}

std::mutex& hook_mutex() {
  static std::mutex mutex;
  return mutex;
}

PanicHook& current_hook() {
  static PanicHook hook = default_hook;
  return hook;
}

}  // namespace

void panic(const std::string& message, std::source_location location) {
  throw Panic(message, location);
}

std::string panic_description(const std::string& file, unsigned line, unsigned column,
                              const std::string& message) {
  std::string text = "panicked at " + file + ":" + std::to_string(line) + ":" + std::to_string(column);
  if (!message.empty()) text += ":\n" + message;
  return text;
}

std::string describe_current_exception() {
  try {
    // Rethrows the exception being handled so the clauses below can sort it by type; Panic must
    // come before its base std::exception, or its location would be lost.
    throw;
  } catch (const Panic& p) {
    return panic_description(p.location().file_name(), p.location().line(), p.location().column(),
                             p.what());
  } catch (const std::exception& e) {
    return "panicked at unknown location:\n" + std::string(e.what());
  } catch (...) {
    return "panicked at unknown location";
  }
}

PanicHook set_panic_hook(PanicHook hook) {
  std::lock_guard lock(hook_mutex());
  PanicHook previous = std::move(current_hook());
  current_hook() = std::move(hook);
  return previous;
}

void report_panic(const std::string& description) {
  PanicHook hook;
  {
    std::lock_guard lock(hook_mutex());
    // The copy lets the hook run unlocked, so a hook may itself call set_panic_hook or
    // report_panic without deadlock.
    hook = current_hook();
  }
  if (hook) hook(description);
}

bool run_catching_panic(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (...) {
    report_panic(describe_current_exception());
    return false;
  }
}

}  // namespace brindlow
