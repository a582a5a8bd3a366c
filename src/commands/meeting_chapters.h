#pragma once
// The chapters a meeting's segments are grouped into, for its export and
// for the chapter titles its AI writes. Pure; any thread.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "stores/meetings.h"

namespace brindlow::commands {

// A run of neighbouring segments; made in memory, never stored or sent.
struct MeetingChapter {
  std::string title;  // the first six words of `text`, or "Chapitre"
  std::string text;   // trimmed non-empty contents joined by one blank
  std::int64_t start_ms = 0;  // timestamp_ms of the first segment
  std::int64_t end_ms = 0;    // timestamp_ms of the last segment
};

// Groups `segments` in their order. A segment opens a new chapter when,
// before it joins, the current chapter's last segment is more than 90,000 ms
// earlier, or the chapter holds more than 3 segments, or its trimmed
// contents add up to more than 260 bytes. Pure.
std::vector<MeetingChapter> build_meeting_chapters(std::span<const stores::MeetingSegmentEntry> segments);

// "MM:SS" of `offset_ms` (0 when not positive); minutes are not wrapped at
// 60 (7,627,000 ms is "127:07").
std::string chapter_time_text(std::int64_t offset_ms);

// later - earlier, held at the ends of the 64-bit range: stored timestamps
// come from files and clocks that can hold anything, and a signed overflow
// is undefined.
std::int64_t saturating_difference(std::int64_t later, std::int64_t earlier);

}  // namespace brindlow::commands
