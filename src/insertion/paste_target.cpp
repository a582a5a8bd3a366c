/*
 * Decides which keys paste into a window and whether a space must separate the new text from what
 * precedes it. The key choice depends only on the configured method and the window's names. The
 * separator comes from the text before the caret when that is known, otherwise from a
 * mutex-guarded list of whether the last insertion into each window ended a sentence. Callers call
 * remember after an insertion so that the next separator_before can use it.
 */
#include "insertion/paste_target.h"

#include <algorithm>
#include <iterator>

namespace brindlow::insertion {

namespace {

// Changes only A to Z and leaves other bytes alone, so UTF-8 names survive and the locale plays no
// part.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return out;
}

// Names without "terminal" in them; the rest are found by that word.
constexpr std::string_view TERMINAL_NAMES[] = {
    "xterm",     "uxterm",    "lxterm",   "konsole",   "org.kde.konsole", "alacritty", "kitty",   "terminator",
    "tilix",     "com.gexperts.tilix",    "urxvt",     "rxvt",            "st",        "st-256color", "wezterm",
    "org.wezfurlong.wezterm", "foot",     "footclient", "guake",          "tilda",     "yakuake", "sakura",
    "kgx",       "ptyxis"};

// Table entries must match the whole name, since a short one such as "st" would otherwise be found
// inside "steam". They must be lower case, because the name is lowered before the comparison.
bool names_terminal(std::string_view name) {
  const std::string lower = ascii_lower(name);
  if (lower.empty()) return false;
  if (lower.find("terminal") != std::string::npos) return true;
  return std::find(std::begin(TERMINAL_NAMES), std::end(TERMINAL_NAMES), lower) != std::end(TERMINAL_NAMES);
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
// The text must not be empty, because front() is read; separator_before checks that first. The
// no-break space takes more than one byte in UTF-8 and is therefore compared as a prefix.
bool starts_with_white_space(std::string_view text) {
  const unsigned char first = static_cast<unsigned char>(text.front());
  return first == ' ' || first == '\t' || first == '\n' || first == '\r' || starts_with(text, "\u00A0");
}
bool ends_with(std::string_view text, std::string_view suffix) {
  // The size check keeps the subtraction from wrapping around when the text is shorter than the
  // suffix.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Closing quotes and brackets that may stand after a sentence's stop.
constexpr std::string_view CLOSERS[] = {"\"", "'", ")", "]", "\u201D", "\u2019", "\u00BB", "\u203A"};

}  // namespace

bool is_terminal_window(const os::FocusedWindow& window) {
  return names_terminal(window.window_class) || names_terminal(window.instance);
}

PasteKeys paste_keys_for(settings::PasteMethod method, const std::optional<os::FocusedWindow>& target) {
  switch (method) {
    case settings::PasteMethod::CtrlShiftV: return PasteKeys::ModifierShiftV;
    case settings::PasteMethod::ShiftInsert: return PasteKeys::ShiftInsert;
    default: break;
  }
  // Reached only when the method does not itself fix the keys. An unknown target is treated as an
  // ordinary window.
  return target && is_terminal_window(*target) ? PasteKeys::ShiftInsert : PasteKeys::ModifierV;
}

bool ends_sentence(std::string_view text) {
  // Removes one closer per pass and starts over, so nested ones go in any order: `Stop.")` loses
  // the bracket, then the quote, and ends in a full stop.
  for (bool stripped = true; stripped && !text.empty();) {
    stripped = false;
    for (std::string_view closer : CLOSERS) {
      if (ends_with(text, closer)) {
        text.remove_suffix(closer.size());
        stripped = true;
        break;
      }
    }
  }
  if (text.empty()) return false;
  const char last = text.back();
  return last == '.' || last == '!' || last == '?' || ends_with(text, "\u2026");
}

std::string InsertionJoin::separator_before(std::string_view text, const std::optional<os::FocusedWindow>& window,
                                            const std::optional<std::string>& before_caret) {
  if (text.empty() || starts_with_white_space(text)) return "";
  // Known text before the caret outranks the remembered state, even when it is empty, which gives
  // no separator.
  if (before_caret) return ends_sentence(*before_caret) ? " " : "";
  if (!window || window->id == 0) return "";
  std::lock_guard lock(mutex_);
  for (const auto& [id, ended] : windows_) {
    if (id == window->id) return ended ? " " : "";
  }
  return "";
}

void InsertionJoin::remember(std::string_view inserted, const std::optional<os::FocusedWindow>& window) {
  if (!window || window->id == 0) return;
  std::lock_guard lock(mutex_);
  // Dropped before the size check, so pasting again into a known window pushes out no other and
  // moves this one to the back.
  std::erase_if(windows_, [&](const auto& entry) { return entry.first == window->id; });
  // The front entry is the window whose last insertion lies furthest back.
  if (windows_.size() >= REMEMBERED_WINDOWS) windows_.erase(windows_.begin());
  // Text that ends in white space already keeps the next one apart.
  windows_.emplace_back(window->id, ends_sentence(inserted));
}

// Afterwards separator_before adds no space for this window unless the text before the caret calls
// for one.
void InsertionJoin::forget(const std::optional<os::FocusedWindow>& window) {
  if (!window) return;
  std::lock_guard lock(mutex_);
  std::erase_if(windows_, [&](const auto& entry) { return entry.first == window->id; });
}

}  // namespace brindlow::insertion
