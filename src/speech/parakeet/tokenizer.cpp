/*
 * Reads a tokenizer definition as JSON, checks its outer shape and keeps just the model's type.
 * from_file loads the whole text and hands it to parse, so both entry points apply the same checks
 * and report through failure.
 */
#include "speech/parakeet/tokenizer.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace brindlow::speech::parakeet::tokenizer {
namespace {

Error failure(const std::string& reason) { return Error::tokenizer("Failed to load tokenizer: " + reason); }

}  // namespace

Outcome<Tokenizer> Tokenizer::parse(std::string_view json_text) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(json_text);
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
      what = what.substr(close + 2);
    return failure(what);
  }
  if (!doc.is_object()) return failure("invalid type: expected a tokenizer object");
  auto model = doc.find("model");
  if (model == doc.end()) return failure("missing field `model`");
  if (!model->is_object()) return failure("invalid type: `model` must be an object");
  Tokenizer tokenizer;
  // The type is optional: when it is absent or not a string, model_type_ stays empty and the parse
  // still succeeds.
  if (auto type = model->find("type"); type != model->end() && type->is_string())
    tokenizer.model_type_ = type->get<std::string>();
  return tokenizer;
}

Outcome<Tokenizer> Tokenizer::from_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return failure("cannot read " + path.string());
  std::ostringstream text;
  // An empty file sets the fail bit on text, not the bad bit on in, so it goes on to parse and is
  // rejected there as invalid JSON.
  text << in.rdbuf();
  if (in.bad()) return failure("cannot read " + path.string());
  return parse(text.str());
}

}  // namespace brindlow::speech::parakeet::tokenizer
