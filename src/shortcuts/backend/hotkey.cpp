/*
 * Parses shortcut texts into a modifier set plus an optional key, and writes them out again in
 * three forms: for display, for debugging and for storage. Parsing asks the modifier names first
 * and the key table second. The stored form is built from the same key table, so a change to a
 * display text there also changes what gets stored.
 */
#include "shortcuts/backend/hotkey.h"

#include "common/unicode.h"

namespace brindlow::shortcuts::backend {

Outcome<Hotkey> Hotkey::from_str(std::string_view text) {
  const std::string_view trimmed = unicode::trim_white_space(text);
  if (trimmed.empty()) return Error(ErrorKind::EmptyHotkey);

  Hotkey hotkey;
  std::size_t start = 0;
  // The bound includes size() so that a trailing "+" yields one last empty part: for "a+" the
  // second round has start 2, takes an empty substring and sets start to 3, which ends the loop.
  while (start <= trimmed.size()) {
    std::size_t end = trimmed.find('+', start);
    if (end == std::string_view::npos) end = trimmed.size();
    const std::string_view part = unicode::trim_white_space(trimmed.substr(start, end - start));
    start = end + 1;
    if (part.empty()) continue;

    const std::string lower = unicode::to_lower_full(part);
    if (auto bits = Modifiers::from_name(lower)) {
      hotkey.modifiers.insert(bits->bits);
      continue;
    }
    // Checked before the lookup, so "ctrl+a+Nope" names the extra part
    // rather than calling it an unknown key.
    if (hotkey.key) {
      // Any second key is refused, even the same one again, as in "a+a".
      return Error(ErrorKind::InvalidFormat,
                   "Multiple keys specified: already have a key, found '" + std::string(part) + "'");
    }
    auto key = key_from_name(lower);
    if (!key) return Error(ErrorKind::UnknownKey, std::string(part));
    hotkey.key = key;
  }
  // Reached with nothing set when all parts were empty, as for "+" or "+ +".
  if (!hotkey.key && hotkey.modifiers.empty()) return Error(ErrorKind::EmptyHotkey);
  return hotkey;
}

std::string Hotkey::display_text() const {
  const std::string mods = modifiers.display_text();
  if (!key) return mods.empty() ? "(none)" : mods;
  const std::string key_text(key_display_text(*key));
  return mods.empty() ? key_text : mods + "+" + key_text;
}

std::string Hotkey::debug_text() const {
  std::string key_text = "None";
  if (key) key_text = "Some(" + std::string(key_debug_name(*key)) + ")";
  return "Hotkey { modifiers: " + modifiers.debug_text() + ", key: " + key_text + " }";
}

namespace {

// Appends at most one part for one modifier kind. Both sides must be tested first, because a set
// holding both also intersects the left side and would otherwise come out as "_left". With only
// OPT_LEFT held the part is "option_left"; with neither side nothing is added, not even a "+".
void mod_names(std::string& out, Modifiers held, std::uint32_t left, std::uint32_t right,
               std::uint32_t both, std::string_view name) {
  std::string part;
  if (held.contains(both)) {
    part = name;
  } else if (held.intersects(left)) {
    part = std::string(name) + "_left";
  } else if (held.intersects(right)) {
    part = std::string(name) + "_right";
  } else {
    return;
  }
  if (!out.empty()) out += '+';
  out += part;
}

}  // namespace

std::string Hotkey::to_portable_string() const {
  std::string out;
  mod_names(out, modifiers, Modifiers::CTRL_LEFT, Modifiers::CTRL_RIGHT, Modifiers::CTRL, "ctrl");
  mod_names(out, modifiers, Modifiers::OPT_LEFT, Modifiers::OPT_RIGHT, Modifiers::OPT, "option");
  mod_names(out, modifiers, Modifiers::SHIFT_LEFT, Modifiers::SHIFT_RIGHT, Modifiers::SHIFT, "shift");
  mod_names(out, modifiers, Modifiers::CMD_LEFT, Modifiers::CMD_RIGHT, Modifiers::CMD, "command");
  if (modifiers.intersects(Modifiers::FN)) {
    if (!out.empty()) out += '+';
    out += "fn";
  }
  if (key) {
    if (!out.empty()) out += '+';
    // The lower-cased display text must be among the key's accepted names, or the stored text
    // would not parse back.
    out += unicode::to_lower_full(key_display_text(*key));
  }
  return out;
}

}  // namespace brindlow::shortcuts::backend
