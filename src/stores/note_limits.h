#pragma once
// What one note may hold, in bytes of UTF-8. A day of dictation is well
// under a megabyte of text and a typed document of a few hundred pages fits
// in a few: the bounds are far beyond either, yet keep one paste from making
// every listing of the notes slow. NoteManager refuses a text beyond its
// bound before it opens the store.

#include <cstddef>
#include <string_view>

#include "common/result.h"

namespace brindlow::stores {

inline constexpr std::size_t NOTE_CONTENT_MAX_BYTES = 4u << 20;
inline constexpr std::size_t NOTE_TITLE_MAX_BYTES = 4096;
inline constexpr std::size_t NOTE_CATEGORY_MAX_BYTES = 256;

// Error: "Note {what} is {n} bytes; a note's {what} may hold at most {max}
// bytes".
Result<void> check_note_text(std::string_view what, std::string_view text, std::size_t max_bytes);

}  // namespace brindlow::stores
