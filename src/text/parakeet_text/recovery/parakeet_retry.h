#pragma once
// How much English is mixed into a French transcript, as an integer score
// that the first-pass assessment and the French retry heuristics compare
// against their own thresholds. Pure; any thread.

#include <cstdint>
#include <string_view>

namespace brindlow::text::parakeet_text::recovery {

// 0 for texts of fewer than six normalised words; grows with English words
// that sit among French ones.
std::uint32_t french_local_english_contamination_score(std::string_view text);

}  // namespace brindlow::text::parakeet_text::recovery
