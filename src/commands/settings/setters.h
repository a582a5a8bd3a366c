#pragma once
// What the settings pages' single-field setters (declared in commands.cpp
// beside this file) answer and announce. Each one changes one field through
// update_settings (a read-change-write under the settings transaction, so a
// change made by another thread at the same time is kept) and answers null;
// secret-store steps run before the record is touched, so a refused secret
// leaves the record as it was. Follow-ups (the login item, the overlay's
// place, the tray icon and menu, "settings-changed") run after the write;
// their failures are not reported.
//
// An enumerated text that names no value is no error: the row's default is
// stored and a warning logged under "brindlow_app_lib::shortcut".
//
// Threads: the setters of the record run off the main thread on the
// runtime's ordered lane, one at a time in the order they were called (so
// "settings-changed" events keep that order); the answer comes once the
// record is stored. The post-processing setters run on the main thread.

#include <cstddef>

namespace brindlow::commands::settings {

inline constexpr const char* SETTINGS_CHANGED_EVENT = "settings-changed";
inline constexpr const char* GROQ_MODEL_EMPTY_MESSAGE = "Groq transcription model cannot be empty";
inline constexpr const char* WORD_CORRECTION_THRESHOLD_RANGE_MESSAGE =
    "Word correction threshold must be a finite number of at least 0";
// Bounds of the free texts these setters store, in bytes as written in JSON.
inline constexpr std::size_t MODEL_SETTING_MAX_BYTES = 256;
inline constexpr std::size_t LANGUAGE_SETTING_MAX_BYTES = 64;

}  // namespace brindlow::commands::settings
