#pragma once
// Paste: putting a finished text into the application that has the keyboard
// focus, by one of six methods (clipboard and modifier+V, modifier+Shift+V,
// Shift+Insert, typing, an external script, or the clipboard only), with
// smart paste, the trailing space, the e-mail HTML flavour, auto-submit and
// the optional copy left on the clipboard; and the clipboard save and
// delayed restore around the clipboard methods.
//
// Threads: `paste` blocks its caller for the configured waits, the keys it
// types and a script's run, so it belongs off the main thread (the
// insertion dispatch runs it on a paste thread of its own). The clipboard
// does its work on the main thread, whose loop must keep running meanwhile:
// the focused application fetches the pasted text from that loop after the
// key combination, and the submit key and the restore wait until it has
// (at most a second). No clipboard call is made while the keyboard is held.
// Restores run later on threads of their own and hold no lock of the paste
// path.
//
// Log target: "brindlow_app_lib::platform::clipboard". Lengths in log lines
// are UTF-8 byte lengths; the text itself is never logged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "insertion/facilities.h"
#include "shell/shell.h"

namespace brindlow::insertion::clipboard {

inline constexpr std::uint64_t MIN_RESTORE_DELAY_MS = 250;
// A stored `paste_delay_ms` above this is used as this: a longer wait only
// holds the paste (and the dictation's end) back.
inline constexpr std::uint64_t MAX_PASTE_DELAY_MS = 5000;

// Text if the clipboard reads as text, else Image if it reads as an image,
// else Unavailable; read errors are dropped (logged). The read is bounded
// (a second) as a whole, so an owner that never answers delays a paste once.
SavedClipboardContent save_clipboard_content(os::Clipboard& clipboard);

// Reads the clipboard's content for the next paste's restore on a thread of
// its own and returns at once, when the settings paste through the
// clipboard and the clipboard can tell whether its content changed later
// (the paste then takes it while it is still current). A dictation's press
// calls it.
void read_clipboard_ahead(const shell::AppHandle& app);

// Reads what stands before the caret of the focused window on a thread of
// its own and returns at once, when the settings paste with keys and a
// field can tell; the next paste into that window takes it instead of
// asking the field while the person waits. A dictation's stop calls it, so
// the read runs beside the recognition.
void read_caret_ahead(const shell::AppHandle& app);

// After `delay_ms`, puts `saved` back when the clipboard still holds exactly
// `expected` and no later paste has taken the restore over; logs and drops
// every failure. Returns at once.
void schedule_clipboard_restore(const shell::AppHandle& app, SavedClipboardContent saved, std::string expected,
                                std::uint64_t delay_ms);

// "<span>" + the text with & < > escaped and line feeds as <br> + "</span>".
std::string email_html_fragment(std::string_view text);
// A complete UTF-8 HTML document around the fragment.
std::string email_html_document(std::string_view text);

// When the parts of a paste happened, for the dictation's profile; a part
// that did not happen stays unset.
struct PasteTiming {
  // The focused window and the text before its caret were looked up.
  std::optional<Clock::SteadyTime> target_known;
  // The clipboard's previous content was in hand for the restore (read
  // ahead or read now), and the new text was on the clipboard.
  std::optional<Clock::SteadyTime> clipboard_saved;
  std::optional<Clock::SteadyTime> clipboard_written;
  // The configured wait before the keys (paste_delay_ms).
  std::optional<Clock::SteadyTime> delay_started;
  std::optional<Clock::SteadyTime> delay_ended;
  // The text went to the target: the paste key went in (the modifier's
  // hold and the submit key come after), the typing or the script ended,
  // or, with PasteMethod::None, the clipboard holds it.
  std::optional<Clock::SteadyTime> text_arrived;
};

// Inserts `text` as the current settings say (read once per call), with
// Shift+Insert instead of Ctrl+V into a terminal and a space in front when
// the previous insertion went into the same window and ended a sentence
// (paste_target.h). Success,
// or the first failure's message, e.g. "Failed to write to clipboard: ...",
// os::platform_texts::paste_not_taken() (the focused window never fetched
// the text), os::platform_texts::paste_unavailable_in_session() (a Wayland
// session), "Failed to send text
// directly: ...", "External script '<path>' failed with exit code Some(3).
// stderr: ..., stdout: ...", "Failed to copy to clipboard: ...". A failure
// after the text went in (auto-submit, the final copy) is still a failure.
Result<void> paste(std::string text, const shell::AppHandle& app, PasteTiming* timing = nullptr);

}  // namespace brindlow::insertion::clipboard
