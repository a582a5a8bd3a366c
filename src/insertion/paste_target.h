#pragma once
// What paste learns from the window that receives the text: which keys
// paste there (terminals do not take Ctrl+V), and whether the text needs a
// space in front because the previous dictation went into the same window a
// moment ago and ended a sentence there.
//
// Thread-safety: `InsertionJoin` locks itself; the functions are pure.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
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

// The last insertion, to join the next one to it.
class InsertionJoin {
 public:
  // How soon the next dictation must follow to count as going on with the
  // same text.
  static constexpr auto FOLLOW_ON_WINDOW = std::chrono::seconds(60);

  // " " when the last insertion went into `window` within the follow-on
  // window of `now`, ended a sentence and was not followed by a space, and
  // `text` does not start with white space; else "".
  std::string separator_before(std::string_view text, const std::optional<os::FocusedWindow>& window,
                               Clock::SteadyTime now);
  // Remembers an insertion that reached `window` (nothing known: forgets).
  void remember(std::string_view inserted, const std::optional<os::FocusedWindow>& window, Clock::SteadyTime now);
  void forget();

 private:
  std::mutex mutex_;
  std::uint64_t window_ = 0;
  bool ended_sentence_ = false;
  Clock::SteadyTime at_{};
};

}  // namespace brindlow::insertion
