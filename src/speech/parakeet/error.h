#pragma once
// The speech model runtime's error: a kind and its payload text. Every
// function of the runtime returns Outcome<T>; callers outside the runtime use
// only the text form (text()), which is the kind's prefix plus the payload.

#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/outcome.h"

namespace brindlow::speech::parakeet::error {

enum class ErrorKind { Io, Ort, Audio, Model, Tokenizer, Config };

class Error {
 public:
  Error(ErrorKind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {}

  static Error io(const std::error_code& code) { return {ErrorKind::Io, code.message()}; }
  static Error io(std::string text) { return {ErrorKind::Io, std::move(text)}; }
  static Error ort(std::string message) { return {ErrorKind::Ort, std::move(message)}; }
  static Error audio(std::string message) { return {ErrorKind::Audio, std::move(message)}; }
  static Error model(std::string message) { return {ErrorKind::Model, std::move(message)}; }
  static Error tokenizer(std::string message) { return {ErrorKind::Tokenizer, std::move(message)}; }
  static Error config(std::string message) { return {ErrorKind::Config, std::move(message)}; }

  ErrorKind kind() const { return kind_; }
  // The payload alone: the I/O or ONNX Runtime message, or the site's text.
  const std::string& payload() const { return payload_; }
  // "IO error: ", "ONNX Runtime error: ", "Audio processing error: ",
  // "Model error: ", "Tokenizer error: " or "Config error: " + payload.
  std::string text() const;
  // Kind name and the quoted payload, e.g. Config("x").
  std::string debug_text() const;

 private:
  ErrorKind kind_;
  std::string payload_;
};

std::string_view kind_name(ErrorKind kind);

// The value of a runtime operation or its Error.
template <class T>
using Outcome = ErrorOutcome<T, Error>;

}  // namespace brindlow::speech::parakeet::error

namespace brindlow::speech::parakeet {
using error::Error;
using error::ErrorKind;
using error::Outcome;
}  // namespace brindlow::speech::parakeet

#define PARAKEET_TRY(expr)                                   \
  do {                                                       \
    auto&& parakeet_try_result_ = (expr);                    \
    if (parakeet_try_result_.is_err())                       \
      return std::move(parakeet_try_result_).take_error();   \
  } while (0)
