#pragma once
// ErrorOutcome<T, E>: the value of an operation or an error of a
// subsystem's own type E (a kind and its text), for subsystems whose callers
// tell the kinds apart; the rest of the program takes the text form through
// into_result (E::text()).

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

#include "common/result.h"

namespace brindlow {

template <class T, class E>
class [[nodiscard]] ErrorOutcome {
 public:
  ErrorOutcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  ErrorOutcome(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool is_ok() const { return state_.index() == 0; }
  bool is_err() const { return state_.index() == 1; }
  explicit operator bool() const { return is_ok(); }
  T& value() & { assert(is_ok()); return std::get<0>(state_); }
  const T& value() const& { assert(is_ok()); return std::get<0>(state_); }
  T&& value() && { assert(is_ok()); return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const E& error() const { assert(is_err()); return std::get<1>(state_); }
  E take_error() && { return std::get<1>(std::move(state_)); }

  Result<T> into_result() && {
    if (is_ok()) return std::get<0>(std::move(state_));
    return err(error().text());
  }

 private:
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] ErrorOutcome<void, E> {
 public:
  ErrorOutcome() = default;
  ErrorOutcome(E error) : error_(std::move(error)) {}  // NOLINT
  bool is_ok() const { return !error_.has_value(); }
  bool is_err() const { return error_.has_value(); }
  explicit operator bool() const { return is_ok(); }
  const E& error() const { assert(is_err()); return *error_; }
  E take_error() && { return std::move(*error_); }

 private:
  std::optional<E> error_;
};

}  // namespace brindlow
