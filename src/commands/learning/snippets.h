#pragma once
// The voice-snippet list of the settings: user snippets ("snip_" + 16 hex
// digits) and workspace snippets (ids beginning "workspace:", replaced as a
// whole by a sync). Triggers and expansions are stored trimmed; two triggers
// are duplicates when their trimmed, fully lower-cased forms are equal.
//
// Each operation works on the list in memory and leaves it exactly as it was
// when it fails; the caller writes the settings back only on success.
// Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "settings/audio.h"

namespace brindlow::commands::learning {

inline constexpr std::size_t MAX_TRIGGER_CHARS = 200;
inline constexpr std::size_t MAX_EXPANSION_CHARS = 10000;
inline constexpr std::string_view WORKSPACE_SNIPPET_PREFIX = "workspace:";
// The whole list, user and workspace snippets together: at most
// MAX_VOICE_SNIPPETS, whose ids, triggers and expansions take at most
// VOICE_SNIPPETS_MAX_BYTES as written in the record's JSON, so that settings
// with every list full can still be exported and imported again. A change
// that leaves the list beyond a bound and larger than it was is refused:
// "Too many voice snippets (max 100)", "Voice snippets exceed the 32768 byte
// limit" (a list stored beyond them earlier can still shrink).
inline constexpr std::size_t MAX_VOICE_SNIPPETS = 100;
inline constexpr std::size_t VOICE_SNIPPETS_MAX_BYTES = 32768;

// Checks trimmed texts, stopping at the first failure: "Trigger cannot be
// empty", "Trigger too long (N chars, max 200)", "Expansion cannot be
// empty", "Expansion too long (N chars, max 10000)"; lengths in characters.
std::optional<std::string> validate_snippet_fields(std::string_view trigger, std::string_view expansion);

// "snip_" and `random` as 16 lower-case hex digits.
std::string user_snippet_id(std::uint64_t random);

// Appends a user snippet. Errors: the validation's, "A snippet with trigger
// '<trigger>' already exists".
Result<brindlow::settings::VoiceSnippet> add_voice_snippet(brindlow::settings::VoiceSnippets& list, std::string_view trigger,
                                                 std::string_view expansion, std::uint64_t random);
// The duplicate check (every other id) comes before the search for `id`:
// "Snippet not found: <id>".
Result<void> update_voice_snippet(brindlow::settings::VoiceSnippets& list, std::string_view id, std::string_view trigger,
                                  std::string_view expansion);
Result<void> remove_voice_snippet(brindlow::settings::VoiceSnippets& list, std::string_view id);
// Replaces every workspace snippet by `incoming`, checked one by one:
// validation, "Workspace-managed snippet ids must start with 'workspace:'",
// "Duplicate workspace snippet id '<id>'", "Duplicate workspace snippet
// trigger '<trigger>'". User snippets keep their place, first.
Result<void> sync_workspace_voice_snippets(brindlow::settings::VoiceSnippets& list, const brindlow::settings::VoiceSnippets& incoming);

}  // namespace brindlow::commands::learning
