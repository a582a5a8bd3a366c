#pragma once
// Result<T>: the value of an operation or the exact text of why it failed.
// Messages are part of the system's behaviour (they reach the front end and
// the logs verbatim), so the error is a plain string, not a code.

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace brindlow {

struct Error {
  std::string message;
};

inline Error err(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool is_ok() const { return state_.index() == 0; }
  bool is_err() const { return state_.index() == 1; }
  explicit operator bool() const { return is_ok(); }

  T& value() & { assert(is_ok()); return std::get<0>(state_); }
  const T& value() const& { assert(is_ok()); return std::get<0>(state_); }
  T&& value() && { assert(is_ok()); return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { assert(is_err()); return std::get<1>(state_).message; }
  Error take_error() && { return std::get<1>(std::move(state_)); }

  T value_or(T fallback) const& { return is_ok() ? value() : std::move(fallback); }
  std::optional<T> ok() && {
    if (is_ok()) return std::get<0>(std::move(state_));
    return std::nullopt;
  }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT

  bool is_ok() const { return !error_.has_value(); }
  bool is_err() const { return error_.has_value(); }
  explicit operator bool() const { return is_ok(); }
  const std::string& error() const { assert(is_err()); return error_->message; }
  Error take_error() && { return std::move(*error_); }

 private:
  std::optional<Error> error_;
};

inline Result<void> ok() { return {}; }

}  // namespace brindlow

// Propagates an error out of the enclosing function returning a Result.
#define BRINDLOW_TRY(expr)                                   \
  do {                                                       \
    auto&& brindlow_try_result_ = (expr);                    \
    if (brindlow_try_result_.is_err())                       \
      return std::move(brindlow_try_result_).take_error();   \
  } while (0)
