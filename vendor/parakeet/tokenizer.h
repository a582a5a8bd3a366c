#pragma once
// The optional "tokenizer.json" of a model folder. Decoding reads the
// vocabulary only; the definition is read at load time so that a broken file
// fails the load instead of surfacing later. Its regular-expression patterns
// are compiled with the engine the format is defined by.
//
// Ownership: a Tokenizer owns its compiled patterns. Thread-safety: a value
// that is only read after loading.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "parakeet/error.h"

namespace brindlow::parakeet::tokenizer {

class Tokenizer {
 public:
  struct Patterns;
  Tokenizer();
  Tokenizer(Tokenizer&&) noexcept;
  Tokenizer& operator=(Tokenizer&&) noexcept;
  ~Tokenizer();

  // Errors: Tokenizer "Failed to load tokenizer: " + reason (unreadable
  // file, not JSON, not a tokenizer object, or a pattern that does not
  // compile).
  static Outcome<Tokenizer> from_file(const std::filesystem::path& path);
  static Outcome<Tokenizer> parse(std::string_view json_text);

  // "type" of the "model" object, e.g. "Unigram" or "BPE".
  const std::string& model_type() const { return model_type_; }
  std::size_t pattern_count() const;

 private:
  std::string model_type_;
  std::unique_ptr<Patterns> patterns_;
};

}  // namespace brindlow::parakeet::tokenizer
