/*
 * Loads a tokenizer definition from JSON and checks that its regular expressions compile; no text
 * is tokenized here. Reading a file ends in the same parse step that takes text directly: it
 * checks the document's shape, notes the model type, walks the tree for patterns and compiles each
 * with Oniguruma. Malformed JSON, a wrong shape or a bad pattern comes back as an error with one
 * shared prefix.
 */
#include "parakeet/tokenizer.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

// Oniguruma's UChar would clash with ICU's in any unit that sees both.
#define ONIG_ESCAPE_UCHAR_COLLISION
#include <oniguruma.h>

namespace brindlow::parakeet::tokenizer {
namespace {

Error failure(const std::string& reason) { return Error::tokenizer("Failed to load tokenizer: " + reason); }

struct RegexDeleter {
  void operator()(regex_t* r) const { onig_free(r); }
};

void initialise_engine() {
  static std::once_flag once;
  std::call_once(once, [] {
    OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
    onig_initialize(encodings, 1);
  });
}

// The regex is wrapped in an owner only after onig_new succeeds, so the error path has nothing to
// free. The pattern goes in as a begin and end pointer, so its length comes from the string, not
// from a terminator.
Outcome<std::unique_ptr<regex_t, RegexDeleter>> compile(const std::string& pattern) {
  initialise_engine();
  regex_t* regex = nullptr;
  OnigErrorInfo info{};
  const auto* begin = reinterpret_cast<const OnigUChar*>(pattern.data());
  int rc = onig_new(&regex, begin, begin + pattern.size(), ONIG_OPTION_NONE, ONIG_ENCODING_UTF8,
                    ONIG_SYNTAX_DEFAULT, &info);
  if (rc != ONIG_NORMAL) {
    OnigUChar text[ONIG_MAX_ERROR_MESSAGE_LEN];
    onig_error_code_to_str(text, rc, &info);
    return failure("invalid regex " + pattern + ": " + reinterpret_cast<char*>(text));
  }
  return std::unique_ptr<regex_t, RegexDeleter>(regex);
}

// Split and Replace steps hold their patterns as {"Regex": "..."}, anywhere
// in the normaliser, pre-tokeniser or decoder trees.
void collect_patterns(const nlohmann::json& node, std::vector<std::string>& out) {
  if (node.is_object()) {
    auto pattern = node.find("pattern");
    if (pattern != node.end() && pattern->is_object()) {
      // A literal pattern such as {"String": " "} has no "Regex" key and is passed over.
      auto regex = pattern->find("Regex");
      if (regex != pattern->end() && regex->is_string()) out.push_back(regex->get<std::string>());
    }
    for (const auto& [key, child] : node.items()) {
      // Skipped at every depth, not just the top: the vocabulary lives under "model", and its
      // entries are data, not steps.
      if (key != "model") collect_patterns(child, out);
    }
  } else if (node.is_array()) {
    for (const auto& child : node) collect_patterns(child, out);
  }
}

}  // namespace

struct Tokenizer::Patterns {
  std::vector<std::unique_ptr<regex_t, RegexDeleter>> compiled;
};

Tokenizer::Tokenizer() : patterns_(std::make_unique<Patterns>()) {}
Tokenizer::Tokenizer(Tokenizer&&) noexcept = default;
Tokenizer& Tokenizer::operator=(Tokenizer&&) noexcept = default;
Tokenizer::~Tokenizer() = default;
// A moved-from Tokenizer holds no Patterns, so the null check makes it report 0.
std::size_t Tokenizer::pattern_count() const { return patterns_ ? patterns_->compiled.size() : 0; }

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
  // A missing or non-string "type" is not an error; the model type just stays empty.
  if (auto type = model->find("type"); type != model->end() && type->is_string())
    tokenizer.model_type_ = type->get<std::string>();
  std::vector<std::string> patterns;
  collect_patterns(doc, patterns);
  // Repeated patterns are compiled and counted separately, and the first one that fails ends the
  // load.
  for (const auto& pattern : patterns) {
    auto compiled = compile(pattern);
    if (compiled.is_err()) return std::move(compiled).take_error();
    tokenizer.patterns_->compiled.push_back(std::move(*compiled));
  }
  return tokenizer;
}

Outcome<Tokenizer> Tokenizer::from_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return failure("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return failure("cannot read " + path.string());
  // An empty file arrives as empty text, which the JSON parser rejects.
  return parse(text.str());
}

}  // namespace brindlow::parakeet::tokenizer
