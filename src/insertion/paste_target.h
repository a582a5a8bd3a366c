#pragma once
// What paste learns from the window that receives the text: which keys
// paste there (terminals do not take Ctrl+V), and whether the text needs a
// space in front because what it follows there ends a sentence.
//
// Thread-safety: `InsertionJoin` locks itself; the functions are pure.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/focused_window.h"
#include "settings/app_settings.h"

namespace brindlow::insertion {

// A terminal emulator by its WM_CLASS (class or instance, any case):
// xterm, GNOME Terminal, Konsole, xfce4-terminal, Alacritty, kitty and
// the other common ones.
bool is_terminal_window(const os::FocusedWindow& window);

enum class PasteKeys : std::uint8_t { ModifierV, ModifierShiftV, ShiftInsert };

// The keys a clipboard paste sends for `method` into `target`. The default
// Ctrl+V becomes Shift+Insert in a terminal: every common terminal pastes a
// selection on it (xterm knows no Ctrl+Shift+V), and the paste offers the
// text as both the clipboard and the primary selection. A method the person
// chose other than Ctrl+V is kept.
PasteKeys paste_keys_for(settings::PasteMethod method, const std::optional<os::FocusedWindow>& target);

// Whether `text` ends a sentence: its last character, past closing quotes
// and brackets, is ".", "!", "?" or "…". Full-width stops (。！？) end a
// sentence too but take no space after them.
bool ends_sentence(std::string_view text);

// Joins the next insertion to what it follows, as a typist would: a space
// after a sentence the text goes on from, none at the start of an empty
// field or after white space. What stands before the caret is taken where
// the field tells; elsewhere (a terminal's line is not known) the last
// insertion into the same window counts, however long ago and whatever
// other windows took meanwhile.
class InsertionJoin {
 public:
  // Windows remembered at most; the one used longest ago goes first.
  static constexpr std::size_t REMEMBERED_WINDOWS = 64;

  // " " when `text` does not start with white space and what it follows
  // ends a sentence: `before_caret` when known, else the last insertion
  // remembered for `window`; else "".
  std::string separator_before(std::string_view text, const std::optional<os::FocusedWindow>& window,
                               const std::optional<std::string>& before_caret);
  // Remembers an insertion that reached `window` (nothing known: nothing
  // is remembered).
  void remember(std::string_view inserted, const std::optional<os::FocusedWindow>& window);
  // An insertion into `window` failed: what it holds is not known any more.
  void forget(const std::optional<os::FocusedWindow>& window);

 private:
  std::mutex mutex_;
  // Window id and whether its last insertion ended a sentence, the most
  // recent last.
  std::vector<std::pair<std::uint64_t, bool>> windows_;
};

}  // namespace brindlow::insertion
