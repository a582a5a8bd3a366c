/*
 * Renders an Error as text in two forms: text() puts the kind's fixed prefix before the payload,
 * while debug_text() wraps the quoted payload in the bare kind name.
 */
#include "speech/parakeet/error.h"

#include "common/debug_text.h"

namespace brindlow::speech::parakeet::error {

std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Io: return "Io";
    case ErrorKind::Ort: return "Ort";
    case ErrorKind::Audio: return "Audio";
    case ErrorKind::Model: return "Model";
    case ErrorKind::Tokenizer: return "Tokenizer";
    case ErrorKind::Config: return "Config";
  }
  // Reached only by a value outside the enumerators, such as a cast integer; with no default case,
  // compilers that check enum switches can flag a newly added kind.
  return "Unknown";
}

std::string Error::text() const {
  switch (kind_) {
    case ErrorKind::Io: return "IO error: " + payload_;
    case ErrorKind::Ort: return "ONNX Runtime error: " + payload_;
    case ErrorKind::Audio: return "Audio processing error: " + payload_;
    case ErrorKind::Model: return "Model error: " + payload_;
    case ErrorKind::Tokenizer: return "Tokenizer error: " + payload_;
    case ErrorKind::Config: return "Config error: " + payload_;
  }
  return payload_;
}

std::string Error::debug_text() const {
  return std::string(kind_name(kind_)) + "(" + debug_quoted(payload_) + ")";
}

}  // namespace brindlow::speech::parakeet::error
