#pragma once
// The application a dictation goes into, as recorded when it starts, and
// the shared state that remembers it: the context of each binding whose
// dictation runs, the context of the last finished transcription, the
// user's per-process category overrides and the last applications seen.
// The transcription request and the post-processing rules read the context;
// text insertion reads the last transcription's category.
//
// This build detects no frontmost application: every context the pipeline
// records is `empty_app_context` (no process, no title, Unknown). The
// operations are written for named processes all the same.
//
// JSON: `AppTranscriptionContext` is an object of its five keys in
// declaration order; absent names are null and an absent code language
// leaves its key out. Reading takes that object (keys in any order, unknown
// keys skipped, `category` and `detected_at_ms` required) or an array of the
// values by position.
//
// Thread-safety: `ActiveAppContextSnapshot` is a plain value; every access
// goes through `ActiveAppContextState::with`, which holds the one mutex for
// the duration of one call. No other lock is taken while it is held.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/clock.h"
#include "common/json/enumeration.h"
#include "common/json/record.h"
#include "context/app_context_category.h"

namespace brindlow::catalogue {
struct NamedType;
}

namespace brindlow::context {

const json::EnumTable<AppContextCategory>& json_enum_table(AppContextCategory);
const json::EnumTable<CodeLanguage>& json_enum_table(CodeLanguage);

struct AppTranscriptionContext {
  std::optional<std::string> process_name;  // the executable's file name
  std::optional<std::string> window_title;
  AppContextCategory category = AppContextCategory::Unknown;  // after any override
  std::optional<CodeLanguage> code_language;                  // only with Code
  std::uint64_t detected_at_ms = 0;                           // Unix epoch ms
  bool operator==(const AppTranscriptionContext&) const = default;
};

struct AppContextOverride {
  std::string process_name;  // the override key: trimmed, ASCII lower-case
  AppContextCategory category = AppContextCategory::Unknown;
  static const json::Record<AppContextOverride>& json_record();
  bool operator==(const AppContextOverride&) const = default;
};

struct RecentAppEntry {
  std::string process_name;
  std::optional<std::string> window_title;
  AppContextCategory category = AppContextCategory::Unknown;
  std::uint64_t detected_at_ms = 0;
  static const json::Record<RecentAppEntry>& json_record();
  bool operator==(const RecentAppEntry&) const = default;
};

inline constexpr std::size_t MAX_RECENT_APPS = 5;

// The context with nothing known, stamped with `clock`'s wall-clock time.
AppTranscriptionContext empty_app_context(const Clock& clock);

// A process name as overrides are keyed: Unicode white space trimmed at both
// ends, "A" to "Z" lower-cased, nothing else changed.
std::string app_context_override_key(std::string_view process_name);

struct ActiveAppContextSnapshot {
  std::unordered_map<std::string, AppTranscriptionContext> active_contexts;  // by binding id
  std::optional<AppTranscriptionContext> last_transcription_context;
  std::unordered_map<std::string, AppContextCategory> overrides;  // by override key
  std::deque<RecentAppEntry> recent_apps;                         // newest first, unique names

  // Stores the context under the binding, with the override of its process
  // name (ASCII lower-cased, not trimmed) applied to the category.
  void set_active_context(const std::string& binding_id, AppTranscriptionContext context);
  std::optional<AppTranscriptionContext> active_context_for_binding(const std::string& binding_id) const;
  void clear_active_context(const std::string& binding_id);
  // Moves a named process to the front of the recent apps (at most five,
  // one per exact name) and replaces the last transcription context.
  void set_last_transcription_context(AppTranscriptionContext context);
  void set_override(std::string_view process_name, AppContextCategory category);
  void remove_override(std::string_view process_name);
  std::vector<AppContextOverride> list_overrides() const;
};

// The context of the last finished transcription. The application context
// state registers an implementation as shared state; with none registered
// there is no context and words are learned in "global" only.
class LastTranscriptionContextSource {
 public:
  virtual ~LastTranscriptionContextSource() = default;
  virtual std::optional<AppTranscriptionContext> last_transcription_context() const = 0;
};

// Also the source of the last transcription's context for custom words.
class ActiveAppContextState final : public LastTranscriptionContextSource {
 public:
  std::optional<AppTranscriptionContext> last_transcription_context() const override {
    std::lock_guard lock(mutex_);
    return snapshot_.last_transcription_context;
  }

  // Runs `use` with the state's mutex held and returns what it returns.
  template <class F>
  decltype(auto) with(F&& use) {
    std::lock_guard lock(mutex_);
    return use(snapshot_);
  }

 private:
  mutable std::mutex mutex_;
  ActiveAppContextSnapshot snapshot_;
};

// Descriptions for the front-end catalogue.
const catalogue::NamedType& app_transcription_context_type();

// Descriptions for the front-end catalogue.
const catalogue::NamedType& recent_app_entry_type();
const catalogue::NamedType& app_context_override_type();

}  // namespace brindlow::context

namespace brindlow::json {

template <>
struct Codec<context::AppTranscriptionContext> {
  static Result<void> read(Reader& r, context::AppTranscriptionContext& out);
  static void write(Sink& s, const context::AppTranscriptionContext& value);
};

}  // namespace brindlow::json
