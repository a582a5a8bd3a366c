#pragma once
// The default settings record, the single-field defaults the record reader
// gives to absent keys, the transcription-language functions and the
// normalisers that repair a record on every settings read.
//
// Nothing here reads a file, the system locale or the secret store; nothing
// fails or logs. Every function builds new values owned by the caller, and
// the normalisers change only the record handed to them, so all may run on
// any thread.

#include <string>
#include <string_view>

#include "settings/app_settings.h"

namespace brindlow::settings {

// The transcription languages: "en", "fr" and "auto" (the recogniser
// decides).
inline constexpr std::string_view LANGUAGE_ENGLISH = "en";
inline constexpr std::string_view LANGUAGE_FRENCH = "fr";
inline constexpr std::string_view LANGUAGE_AUTO = "auto";

inline constexpr std::string_view GROQ_PROVIDER_ID = "groq";
inline constexpr std::string_view DEFAULT_GROQ_TRANSCRIPTION_MODEL = "whisper-large-v3";
inline constexpr std::uint32_t DEFAULT_SETTINGS_VERSION = 2;

// A fresh default record: version 2, the twelve default bindings, the
// built-in post-processing configuration, model unload after five minutes.
AppSettings get_default_settings();

std::string default_cloud_transcription_provider_id();  // "groq"
// The on-device engine in a build whose cloud host is a placeholder (its
// cloud route can never work there), else the cloud service.
TranscriptionEngineMode default_transcription_engine_mode();
std::string default_groq_transcription_model();         // "whisper-large-v3"
TextMap default_cloud_transcription_api_keys();         // {"groq": ""}
std::string default_selected_language();                // "en"
std::string default_post_process_provider_id();         // "brindlow-cloud"
std::string default_app_language();                     // "en"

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
