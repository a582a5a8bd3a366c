/*
 * Builds the display sentence of a backend error by switching on its kind: some kinds have a fixed
 * text, others join the carried payload to one, and an empty payload simply leaves the prefix
 * standing alone.
 */
#include "shortcuts/backend/error.h"

namespace brindlow::shortcuts::backend::error {

std::string Error::text() const {
  // Each enumerator has its own case and there is no default label, so a compiler that warns about
  // unhandled enumerators can point out a kind added later without a text.
  switch (kind_) {
    case ErrorKind::Io: return "IO error: " + payload_;
    case ErrorKind::CaptureUnavailable:
      // The key source's own account of what is missing, where it has one.
      if (!payload_.empty()) return payload_;
      return "This desktop does not let the program capture keys, so its global shortcuts cannot work";
    case ErrorKind::CaptureStart:
      return "Key capture could not start on this X display: " + payload_ +
             ". Check that DISPLAY names the running X session and that it offers the RECORD and XTEST "
             "extensions, then try again";
    case ErrorKind::HotkeyNotFound: return "Hotkey with id " + payload_ + " not found";
    case ErrorKind::HotkeyAlreadyRegistered: return "Hotkey already registered: " + payload_;
    case ErrorKind::EventLoopNotRunning: return "Event loop not running";
    case ErrorKind::Timeout: return "Operation timed out";
    case ErrorKind::RecordingFailed: return "Failed to start recording";
    case ErrorKind::Platform: return "Platform error: " + payload_;
    case ErrorKind::EmptyHotkey: return "Hotkey cannot be empty (must have at least a key or modifiers)";
    case ErrorKind::InvalidFormat: return "Invalid hotkey format: " + payload_;
    case ErrorKind::UnknownKey: return "Unknown key: " + payload_;
    case ErrorKind::UnknownModifier: return "Unknown modifier: " + payload_;
    case ErrorKind::MutexPoisoned: return "Internal error: Mutex poisoned";
  }
  // Reached only if kind_ holds a value that is none of the enumerators; the text is then empty.
  return {};
}

}  // namespace brindlow::shortcuts::backend::error
