#include "insertion/paste_target.h"

#include <algorithm>
#include <iterator>

namespace brindlow::insertion {

namespace {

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

bool names_terminal(std::string_view name) {
  const std::string lower = ascii_lower(name);
  if (lower.empty()) return false;
  if (lower.find("terminal") != std::string::npos) return true;
  return std::find(std::begin(TERMINAL_NAMES), std::end(TERMINAL_NAMES), lower) != std::end(TERMINAL_NAMES);
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view text, std::string_view suffix) {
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
  return target && is_terminal_window(*target) ? PasteKeys::ShiftInsert : PasteKeys::ModifierV;
}

bool ends_sentence(std::string_view text) {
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
                                            Clock::SteadyTime now) {
  if (!window || window->id == 0 || text.empty()) return "";
  const unsigned char first = static_cast<unsigned char>(text.front());
  if (first == ' ' || first == '\t' || first == '\n' || first == '\r' || starts_with(text, "\u00A0")) return "";
  std::lock_guard lock(mutex_);
  if (window_ != window->id || !ended_sentence_) return "";
  if (now < at_ || now - at_ > FOLLOW_ON_WINDOW) return "";
  return " ";
}

void InsertionJoin::remember(std::string_view inserted, const std::optional<os::FocusedWindow>& window,
                             Clock::SteadyTime now) {
  std::lock_guard lock(mutex_);
  window_ = window ? window->id : 0;
  ended_sentence_ = window_ != 0 && ends_sentence(inserted);
  at_ = now;
}

void InsertionJoin::forget() {
  std::lock_guard lock(mutex_);
  window_ = 0;
  ended_sentence_ = false;
}

}  // namespace brindlow::insertion
