/*
 * Groups a meeting's segments into chapters in a single pass and formats their times.
 * build_meeting_chapters tracks where the open chapter starts and how many bytes it holds, and
 * close_chapter turns each finished run into text, title and times.
 */
#include "commands/meeting_chapters.h"

#include <algorithm>
#include <limits>

#include "common/unicode.h"

namespace brindlow::commands {

namespace {

using stores::MeetingSegmentEntry;

// The comparison is strict, so a gap of exactly 90,000 ms stays in the chapter.
constexpr std::int64_t CHAPTER_GAP_MS = 90'000;
constexpr std::size_t CHAPTER_MAX_SEGMENTS = 3;  // a fourth joins, a fifth opens the next
// Bytes of UTF-8, so an accented letter weighs more than a plain one.
constexpr std::size_t CHAPTER_MAX_BYTES = 260;
constexpr std::size_t CHAPTER_TITLE_WORDS = 6;

// `group` must not be empty, since front() and back() are read without a test; both callers pass
// at least one segment.
MeetingChapter close_chapter(std::span<const MeetingSegmentEntry> group) {
  MeetingChapter chapter;
  for (const MeetingSegmentEntry& segment : group) {
    const std::string content(unicode::trim_white_space(segment.content));
    if (content.empty()) continue;
    if (!chapter.text.empty()) chapter.text += ' ';
    chapter.text += content;
  }
  auto words = unicode::split_white_space(chapter.text);
  if (words.size() > CHAPTER_TITLE_WORDS) words.resize(CHAPTER_TITLE_WORDS);
  chapter.title = words.empty() ? std::string("Chapitre") : unicode::join_words(words);
  chapter.start_ms = group.front().timestamp_ms;
  chapter.end_ms = group.back().timestamp_ms;
  return chapter;
}

}  // namespace

std::int64_t saturating_difference(std::int64_t later, std::int64_t earlier) {
  std::int64_t difference = 0;
  if (!__builtin_sub_overflow(later, earlier, &difference)) return difference;
  // A difference overflows only when the signs differ, so comparing the two tells which end was
  // passed.
  return later > earlier ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::vector<MeetingChapter> build_meeting_chapters(std::span<const MeetingSegmentEntry> segments) {
  std::vector<MeetingChapter> chapters;
  std::size_t first = 0;
  std::size_t group_bytes = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::size_t group_size = i - first;
    if (group_size > 0) {
      const std::int64_t gap = saturating_difference(segments[i].timestamp_ms, segments[i - 1].timestamp_ms);
      // Tests the chapter before the new segment joins: after contents of 200 and 100 bytes, 300
      // exceeds 260 and the third segment opens the next chapter.
      if (gap > CHAPTER_GAP_MS || group_size > CHAPTER_MAX_SEGMENTS || group_bytes > CHAPTER_MAX_BYTES) {
        chapters.push_back(close_chapter(segments.subspan(first, group_size)));
        first = i;
        group_bytes = 0;
      }
    }
    group_bytes += unicode::trim_white_space(segments[i].content).size();
  }
  if (first < segments.size()) chapters.push_back(close_chapter(segments.subspan(first)));
  return chapters;
}

std::string chapter_time_text(std::int64_t offset_ms) {
  // Timestamps out of order can place a chapter before the base time.
  if (offset_ms < 0) offset_ms = 0;
  return fmt::format("{:02}:{:02}", offset_ms / 60'000, offset_ms / 1'000 % 60);
}

}  // namespace brindlow::commands
