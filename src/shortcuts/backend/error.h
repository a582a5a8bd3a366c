#pragma once
// The keyboard backend's error: a kind and, for some kinds, one text. Callers
// outside the backend use the display text (text()), which the application
// prefixes with its own words ("Failed to register hotkey: ...").

#include <string>
#include <utility>

#include "common/outcome.h"

namespace brindlow::shortcuts::backend::error {

enum class ErrorKind {
  Io,
  // This desktop does not let the key source capture keys at all.
  CaptureUnavailable,
  // The key source could not start capturing.
  CaptureStart,
  HotkeyNotFound,
  HotkeyAlreadyRegistered,
  EventLoopNotRunning,
  Timeout,
  RecordingFailed,
  Platform,
  EmptyHotkey,
  InvalidFormat,
  UnknownKey,
  UnknownModifier,
  MutexPoisoned,
};

class Error {
 public:
  explicit Error(ErrorKind kind, std::string payload = {}) : kind_(kind), payload_(std::move(payload)) {}

  ErrorKind kind() const { return kind_; }
  // The carried text (for HotkeyNotFound the id's debug form); empty for
  // kinds without one.
  const std::string& payload() const { return payload_; }
  // The fixed display text of the kind, with the payload where it has one.
  std::string text() const;

  bool operator==(const Error&) const = default;

 private:
  ErrorKind kind_;
  std::string payload_;
};

// The value of a backend operation or its Error.
template <class T>
using Outcome = ErrorOutcome<T, Error>;

}  // namespace brindlow::shortcuts::backend::error

namespace brindlow::shortcuts::backend {
using error::Error;
using error::ErrorKind;
using error::Outcome;
}  // namespace brindlow::shortcuts::backend
