#pragma once
// The recogniser's vocabulary: "vocab.txt" lines of "<token> <id>", the id
// being the position in id_to_token. Tokens are SentencePiece pieces; "▁"
// (U+2581) marks the start of a word and the last entry is the blank.
//
// Thread-safety: a plain value.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "speech/parakeet/error.h"

namespace brindlow::speech::parakeet::vocab {

// An id may exceed the number of lines of the file by at most this much (ids
// may skip positions, which stay empty). Beyond it the file is taken as
// corrupt instead of allocating a list of that length.
inline constexpr std::uint64_t MAX_ID_BEYOND_LINES = 65536;

struct Vocabulary {
  std::vector<std::string> id_to_token;

  // Reads and parses "vocab.txt". Errors: Config "Failed to open vocab file: ",
  // "Failed to read vocab file: " or "Invalid token ID in vocab: " + reason.
  static Outcome<Vocabulary> from_file(const std::filesystem::path& path);
  // The same parse over text already in memory.
  static Outcome<Vocabulary> parse(std::string_view text);

  // Non-empty, blank ("<blk>" or "<blank>") last, and at least one word-start
  // piece. Errors: Config with the rule that failed.
  static Outcome<void> validate_parakeet_tdt_layout(const std::vector<std::string>& id_to_token);

  std::size_t size() const { return id_to_token.size(); }
};

}  // namespace brindlow::speech::parakeet::vocab
