/*
 * Holds the texts of the keys and the reverse lookup from an accepted name to its key. One table,
 * built on first use, serves both directions: an array indexed by the key's number gives the
 * display text, and a hash map gives the key for a name. The debug names come from the macro list
 * that also generates the enum, so they need no entries of their own.
 */
#include "shortcuts/backend/key.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace brindlow::shortcuts::backend {

namespace {

struct KeyText {
  std::string display;
  std::vector<std::string> names;
};

// A key added to the list also needs a set() call in the constructor; without one its display text
// stays empty and no name leads to it.
struct KeyTable {
  std::array<KeyText, KEY_COUNT> texts;
  std::unordered_map<std::string, Key> by_name;

  // Names must be lower case and free of "+", since the hotkey parser lower-cases its input and
  // splits it at "+"; hence "keypadplus" has no symbol form beside it, unlike "keypad-". One of
  // the names must equal the lower-cased display text, which is what gets stored.
  void set(Key key, std::string display, std::vector<std::string> names) {
    // Runs before the names are moved into texts, which leaves the vector without them. emplace
    // keeps an existing entry, so if two keys shared a name, the one set first would win.
    for (const auto& name : names) by_name.emplace(name, key);
    texts[static_cast<std::size_t>(key)] = {std::move(display), std::move(names)};
  }

  // The loops compute keys by adding to the first of a run, so A to Z, Num0 to Num9, Keypad0 to
  // Keypad9 and F1 to F20 must each stay consecutive in the key list.
  KeyTable() {
    for (int i = 0; i < 26; ++i) {
      const char upper = static_cast<char>('A' + i);
      const char lower = static_cast<char>('a' + i);
      set(static_cast<Key>(static_cast<int>(Key::A) + i), std::string(1, upper), {std::string(1, lower)});
    }
    for (int i = 0; i < 10; ++i) {
      const std::string digit = std::to_string(i);
      set(static_cast<Key>(static_cast<int>(Key::Num0) + i), digit, {digit, "num" + digit});
      set(static_cast<Key>(static_cast<int>(Key::Keypad0) + i), "Keypad" + digit, {"keypad" + digit});
    }
    // Function keys count from 1, hence the "- 1" in the offset: i = 6 gives F1 + 5, which is F6.
    for (int i = 1; i <= 20; ++i) {
      const std::string n = std::to_string(i);
      set(static_cast<Key>(static_cast<int>(Key::F1) + i - 1), "F" + n, {"f" + n});
    }
    set(Key::Space, "Space", {"space"});
    set(Key::Return, "Return", {"return", "enter"});
    set(Key::Tab, "Tab", {"tab"});
    set(Key::Escape, "Escape", {"escape", "esc"});
    // Two delete keys: "delete"/"backspace" is the key left of the
    // backslash, "del" the forward-delete key.
    set(Key::Delete, "Delete", {"delete", "backspace"});
    set(Key::ForwardDelete, "ForwardDelete", {"forwarddelete", "del"});
    set(Key::Home, "Home", {"home"});
    set(Key::End, "End", {"end"});
    set(Key::PageUp, "PageUp", {"pageup"});
    set(Key::PageDown, "PageDown", {"pagedown"});
    set(Key::LeftArrow, "Left", {"left", "leftarrow"});
    set(Key::RightArrow, "Right", {"right", "rightarrow"});
    set(Key::UpArrow, "Up", {"up", "uparrow"});
    set(Key::DownArrow, "Down", {"down", "downarrow"});
    set(Key::Minus, "-", {"-", "minus"});
    set(Key::Equal, "=", {"=", "equal", "equals"});
    set(Key::LeftBracket, "[", {"[", "leftbracket"});
    set(Key::RightBracket, "]", {"]", "rightbracket"});
    set(Key::Backslash, "\\", {"\\", "backslash"});
    set(Key::Semicolon, ";", {";", "semicolon"});
    set(Key::Quote, "'", {"'", "quote"});
    set(Key::Comma, ",", {",", "comma"});
    set(Key::Period, ".", {".", "period"});
    set(Key::Slash, "/", {"/", "slash"});
    set(Key::Grave, "`", {"`", "grave", "backtick"});
    set(Key::Section, "§", {"§", "section"});
    set(Key::JisYen, "¥", {"¥", "yen", "jisyen"});
    set(Key::JisUnderscore, "JisUnderscore", {"jisunderscore"});
    set(Key::JisEisu, "Eisu", {"eisu", "jiseisu", "英数"});
    set(Key::JisKana, "Kana", {"kana", "jiskana", "かな"});
    set(Key::KeypadDecimal, "KeypadDecimal", {"keypaddecimal", "keypad."});
    set(Key::KeypadMultiply, "KeypadMultiply", {"keypadmultiply", "keypad*"});
    set(Key::KeypadPlus, "KeypadPlus", {"keypadplus"});
    set(Key::KeypadClear, "KeypadClear", {"keypadclear"});
    set(Key::KeypadDivide, "KeypadDivide", {"keypaddivide", "keypad/"});
    set(Key::KeypadEnter, "KeypadEnter", {"keypadenter"});
    set(Key::KeypadMinus, "KeypadMinus", {"keypadminus", "keypad-"});
    set(Key::KeypadEquals, "KeypadEquals", {"keypadequals", "keypad="});
    set(Key::KeypadComma, "KeypadComma", {"keypadcomma", "keypad,"});
    set(Key::CapsLock, "CapsLock", {"capslock", "caps"});
    set(Key::ScrollLock, "ScrollLock", {"scrolllock", "scroll"});
    set(Key::NumLock, "NumLock", {"numlock"});
    set(Key::MouseLeft, "MouseLeft", {"mouseleft", "mouse1", "leftclick", "lmb"});
    set(Key::MouseRight, "MouseRight", {"mouseright", "mouse2", "rightclick", "rmb"});
    set(Key::MouseMiddle, "MouseMiddle", {"mousemiddle", "mouse3", "middleclick", "mmb"});
    set(Key::MouseX1, "MouseX1", {"mousex1", "mouse4", "xbutton1", "back"});
    set(Key::MouseX2, "MouseX2", {"mousex2", "mouse5", "xbutton2", "forward"});
  }
};

const KeyTable& table() {
  // Initialised once, even when several threads arrive together, and constant afterwards, so
  // lookups need no lock. The views that key_display_text returns point into it and stay valid
  // until static destruction at exit.
  static const KeyTable TABLE;
  return TABLE;
}

constexpr std::string_view DEBUG_NAMES[] = {
#define BRINDLOW_KEY_NAME(name) #name,
    BRINDLOW_KEY_LIST(BRINDLOW_KEY_NAME)
#undef BRINDLOW_KEY_NAME
};
// KEY_COUNT is written by hand, so this stops the build when the key list grows or shrinks without
// it; the arrays sized by it depend on the match.
static_assert(std::size(DEBUG_NAMES) == KEY_COUNT);

}  // namespace

std::string_view key_display_text(Key key) { return table().texts[static_cast<std::size_t>(key)].display; }

std::string_view key_debug_name(Key key) { return DEBUG_NAMES[static_cast<std::size_t>(key)]; }

// The match is exact and does no folding of its own: "esc" finds Escape, "Esc" finds nothing.
std::optional<Key> key_from_name(std::string_view lower_name) {
  const auto& by_name = table().by_name;
  auto it = by_name.find(std::string(lower_name));
  if (it == by_name.end()) return std::nullopt;
  return it->second;
}

}  // namespace brindlow::shortcuts::backend
