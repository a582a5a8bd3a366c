#pragma once
// The keyboard backend's error: a kind and, for some kinds, one text. Callers
// outside the backend use the display text (text()), which the application
// prefixes with its own words ("Failed to register hotkey: ...").

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace brindlow::shortcuts::backend::error {

enum class ErrorKind {
  Io,
  AccessibilityNotGranted,
  EventTapCreation,
  RunLoopSource,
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
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Outcome(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool is_ok() const { return state_.index() == 0; }
  bool is_err() const { return state_.index() == 1; }
  explicit operator bool() const { return is_ok(); }
  T& value() & { assert(is_ok()); return std::get<0>(state_); }
  const T& value() const& { assert(is_ok()); return std::get<0>(state_); }
  T&& value() && { assert(is_ok()); return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { assert(is_err()); return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Outcome<void> {
 public:
  Outcome() = default;
  Outcome(Error error) : error_(std::move(error)) {}  // NOLINT
  bool is_ok() const { return !error_.has_value(); }
  bool is_err() const { return error_.has_value(); }
  explicit operator bool() const { return is_ok(); }
  const Error& error() const { assert(is_err()); return *error_; }

 private:
  std::optional<Error> error_;
};

}  // namespace brindlow::shortcuts::backend::error

namespace brindlow::shortcuts::backend {
using error::Error;
using error::ErrorKind;
using error::Outcome;
}  // namespace brindlow::shortcuts::backend
