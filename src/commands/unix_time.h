#pragma once
// Lengths in seconds of Unix time, which counts no leap seconds: every day
// of it is exactly 86,400 seconds, so day and week boundaries are divisions.

#include <cstdint>

namespace brindlow::commands {

inline constexpr std::int64_t SECONDS_PER_HOUR = 3'600;
inline constexpr std::int64_t SECONDS_PER_DAY = 86'400;
inline constexpr std::int64_t SECONDS_PER_WEEK = 604'800;

}  // namespace brindlow::commands
