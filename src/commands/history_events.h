#pragma once
// The event every window hears when the history's entries change: the
// history commands and a file transcription (from History or a meeting's
// import) send it.

namespace brindlow::commands {

inline constexpr const char* HISTORY_UPDATED_EVENT = "history-updated";

}  // namespace brindlow::commands
