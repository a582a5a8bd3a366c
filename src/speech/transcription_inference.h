#pragma once
// Text-level checks for a Parakeet decode that answered in another language
// than the selected one, and the manager's two diagnostic JSON-lines traces
// in the application log folder:
//   "parakeet-language-drift.jsonl": one record per drifted decode;
//   "parakeet-brain-trace.jsonl":    one record per stage of a request.
// Transcript text never reaches either file nor the log: text fields hold
// "[redacted]".
//
// The language identifier is handed in; the overloads without one use the
// statistical identifier of the process.
//
// Thread-safety: every function may run on several threads at once. There
// is no lock around the trace files: each record and its line feed reach the
// file in one append, so concurrent records never share a line. Nothing here
// reports an error: a missing folder or a failed write only loses the record.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "text/language/language_id.h"

namespace brindlow::speech::inference {

inline constexpr std::string_view LANGUAGE_DRIFT_TRACE_FILE = "parakeet-language-drift.jsonl";
inline constexpr std::string_view BRAIN_TRACE_FILE = "parakeet-brain-trace.jsonl";

// False for "auto" and for texts under 40 characters (the identifier is not
// asked then).
bool has_language_drift(std::string_view text, std::string_view selected_language,
                        const text::language::LanguageIdentifier& identifier);
bool has_language_drift(std::string_view text, std::string_view selected_language);
// Exact, case-sensitive membership of the selected language's function-word
// list (French for "fr…", Spanish for "es…", English otherwise).
bool is_function_word(std::string_view fragment, std::string_view selected_language);

// A warning line without the text when the decode drifted.
void check_parakeet_language_drift(std::string_view text, std::string_view selected_language,
                                   const text::language::LanguageIdentifier& identifier);
// One drift record under `log_dir` (none: no trace) when the decode drifted.
void record_parakeet_language_drift(const std::optional<std::filesystem::path>& log_dir, std::string_view text,
                                    std::string_view selected_language, std::uint64_t audio_samples,
                                    const std::optional<std::string>& model_id,
                                    const text::language::LanguageIdentifier& identifier);
// One stage record under `log_dir` (none: no trace).
void record_parakeet_brain_stage(const std::optional<std::filesystem::path>& log_dir, std::string_view stage,
                                 std::string_view text, std::string_view selected_language,
                                 const std::optional<std::string>& model_id,
                                 const text::language::LanguageIdentifier& identifier);

}  // namespace brindlow::speech::inference
