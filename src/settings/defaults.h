#pragma once
// The default settings record, the transcription-language functions and the
// normalisers that repair a record on every settings read.
//
// Nothing here reads a file, the system locale or the secret store; nothing
// fails or logs. Every function builds new values owned by the caller, and
// the normalisers change only the record handed to them, so all may run on
// any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/app_settings.h"

namespace brindlow::settings {

inline constexpr std::uint32_t DEFAULT_SETTINGS_VERSION = 2;

// A fresh default record, built anew on every call: each field as a file
// without its key reads (the field table, app_settings.h), except version 2,
// the twelve default bindings and model unload after five minutes.
AppSettings get_default_settings();

// "fr" when the part before the first hyphen is exactly "fr" (lower case);
// "en" for everything else, the empty text and "fr_FR" included.
std::string preferred_transcription_language_from_locale(std::string_view locale);

// Trimmed of Unicode white space, ASCII letters lower-cased: "" or "auto"
// give "auto"; "fr", "fr-fr", "fr-ca", "fr-be", "fr-ch" give "fr"; anything
// else "en".
std::string normalize_selected_language(std::string_view language);

// Each repairs `settings` in place and answers whether it changed anything;
// a second run on its own result changes nothing and answers false.
//
// Holds the providers to the built-in list, prunes and fills the key and
// model maps, replaces a missing or outdated cloud model, puts the selection
// back on a built-in provider, fills an empty action list and upgrades
// action prompts that still hold a text an earlier version shipped.
bool ensure_post_process_defaults(AppSettings& settings);
// Provider "groq", a non-blank model, a key map holding "groq" alone.
bool ensure_cloud_transcription_defaults(AppSettings& settings);
// "en" when translating to English; otherwise the language derived from
// `app_language` when blank, else the normalised stored language.
bool ensure_selected_language_default(AppSettings& settings);

}  // namespace brindlow::settings
