#pragma once
// The voice-feedback log: reports of dictations that came out wrong (what
// was said, what came out, notes, language, tags), each stored with a full
// diagnostics snapshot as one compact JSON line of "voice-feedback/
// entries.jsonl" in the application data folder, then listed newest first
// and summarised by language, tag, input level and estimated issue. With
// adaptive vocabulary on, a report also teaches the vocabulary.
//
// The log is append-only and has no state in memory: every call opens,
// reads or appends and closes the file. Before appending, a file whose last
// line lacks its line feed (a torn write) gets one, so the torn line stays
// alone and is skipped by listings. Listing skips lines that are blank, not
// UTF-8, or not a well-formed entry.
//
// Thread-safety: no state of its own; callers on any thread. Two processes
// appending at once each write their line in one call.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_paths.h"
#include "common/clock.h"
#include "common/json/record.h"
#include "common/result.h"
#include "diagnostics/diagnostics_snapshot.h"
#include "text/vocabulary/feedback_learner.h"

namespace brindlow::settings {
struct AppSettings;
}

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::stores {

inline constexpr std::size_t MAX_FEEDBACK_TEXT_CHARS = 8000;
inline constexpr std::size_t MAX_FEEDBACK_NOTES_CHARS = 2000;
inline constexpr std::size_t MIN_FEEDBACK_TAG_CHARS = 2;
inline constexpr std::size_t MAX_FEEDBACK_TAG_CHARS = 48;
inline constexpr std::uint64_t DEFAULT_FEEDBACK_LIST_LIMIT = 20;
inline constexpr std::uint64_t MIN_FEEDBACK_SUMMARY_ENTRIES = 1000;

// The submit command's argument; snake_case keys.
struct VoiceFeedbackInput {
  std::string expected_text;
  std::string actual_text;
  std::optional<std::string> notes;
  std::optional<std::string> selected_language;
  std::vector<std::string> tags;  // absent: none; null refused
  bool keep_audio_reference = false;

  static const json::Record<VoiceFeedbackInput>& json_record();
};

struct VoiceFeedbackEntry {
  std::string id;  // "voice-feedback-" + created_at_ms; not unique
  std::uint64_t created_at_ms = 0;
  std::string expected_text;
  std::string actual_text;
  std::optional<std::string> notes;
  std::optional<std::string> selected_language;
  std::vector<std::string> tags;
  bool keep_audio_reference = false;  // stored; nothing acts on it
  diagnostics::RuntimeDiagnostics runtime;

  static const json::Record<VoiceFeedbackEntry>& json_record();
};

// A (key, count) pair, written as a two-element array.
struct FeedbackCount {
  std::string key;
  std::uint64_t count = 0;
  bool operator==(const FeedbackCount&) const = default;
};

struct VoiceFeedbackSummary {
  std::uint64_t total_entries = 0;
  std::vector<FeedbackCount> top_languages;     // at most 5
  std::vector<FeedbackCount> top_tags;          // at most 8
  std::vector<FeedbackCount> top_input_levels;  // at most 5
  std::vector<FeedbackCount> top_issues;        // at most 6

  static const json::Record<VoiceFeedbackSummary>& json_record();
};

// data_dir/"voice-feedback"; "Failed to resolve app data dir: ..." without
// a data folder. Creates nothing.
Result<std::filesystem::path> feedback_dir(const AppPaths& paths);

struct FeedbackSubmission {
  const AppPaths& paths;
  const Clock& clock;
  // Taken only once the input is known to be acceptable.
  std::function<diagnostics::RuntimeDiagnostics()> collect_diagnostics;
  // Fresh settings, read for the learning step.
  std::function<settings::AppSettings()> read_settings;
  text::vocabulary::VoiceFeedbackLearner* learner = nullptr;  // none: no learning
};

// Normalises, stores and returns the entry. Errors: "Voice feedback
// requires expected_text or actual_text", "Failed to resolve app data dir:
// ", "Failed to create voice feedback directory: ", "Failed to open voice
// feedback file: ", "Failed to write voice feedback: ", each with the
// system's text.
Result<VoiceFeedbackEntry> submit_voice_feedback(const FeedbackSubmission& how, const VoiceFeedbackInput& input);

// The newest entries, at most `limit` (0 counts as 1); equal times keep file
// order. No file: none. Errors: the folder's, "Failed to open voice feedback
// file: ", "Failed to read voice feedback line: ".
Result<std::vector<VoiceFeedbackEntry>> list_voice_feedback(const AppPaths& paths, std::uint64_t limit);

// At most `limit` pairs, largest count first, then ascending key bytes.
std::vector<FeedbackCount> top_counts(const std::map<std::string, std::uint64_t>& counts, std::size_t limit);

// Over the newest max(limit, 1000) entries (1000 without a limit).
Result<VoiceFeedbackSummary> summarize_voice_feedback(const AppPaths& paths, std::optional<std::uint64_t> limit);

// Descriptions for the front-end catalogue.
const catalogue::NamedType& voice_feedback_input_type();
const catalogue::NamedType& voice_feedback_entry_type();
const catalogue::NamedType& voice_feedback_summary_type();

}  // namespace brindlow::stores

namespace brindlow::json {

template <>
struct Codec<stores::FeedbackCount> {
  static Result<void> read(Reader& r, stores::FeedbackCount& out);
  static void write(Sink& s, const stores::FeedbackCount& value);
};

}  // namespace brindlow::json
