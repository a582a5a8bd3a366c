#pragma once
// A correction is a word or a few: each side of a recorded pair holds at
// most MAX_CORRECTION_SIDE_CHARS characters (Unicode scalars). Every
// recording rewrites the whole counts file, so one pasted text must not make
// each later one slow. The record command checks a pair before the tracker
// (correction_tracker.h) counts it.

#include <cstddef>
#include <string_view>

#include "common/result.h"

namespace brindlow::text {

inline constexpr std::size_t MAX_CORRECTION_SIDE_CHARS = 200;

// Errors: "Correction \"from\" is {n} characters; a correction holds at
// most 200 on each side" (and the same for "to").
Result<void> check_correction_pair(std::string_view from, std::string_view to);

}  // namespace brindlow::text
