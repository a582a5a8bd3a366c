#pragma once
// The optional "tokenizer.json" of a model folder. Decoding reads the
// vocabulary only; the definition is read at load time so that a broken file
// fails the load instead of surfacing later. Nothing tokenizes text with it,
// so its regular-expression patterns are not compiled.
//
// Thread-safety: a plain value.

#include <filesystem>
#include <string>
#include <string_view>

#include "speech/parakeet/error.h"

namespace brindlow::speech::parakeet::tokenizer {

class Tokenizer {
 public:
  // Errors: Tokenizer "Failed to load tokenizer: " + reason (unreadable
  // file, not JSON, or not a tokenizer object).
  static Outcome<Tokenizer> from_file(const std::filesystem::path& path);
  static Outcome<Tokenizer> parse(std::string_view json_text);

  // "type" of the "model" object, e.g. "Unigram" or "BPE".
  const std::string& model_type() const { return model_type_; }

 private:
  std::string model_type_;
};

}  // namespace brindlow::speech::parakeet::tokenizer
