/*
 * Turns a typed shortcut into one canonical HotKey. The text is split at each plus sign, and every
 * part is trimmed, lower-cased and tried first as a modifier, then as a main key. Spellings are
 * unified before the id is hashed from the canonical text, so "Cmd+Esc" and "super + escape" give
 * equal hot keys with equal ids.
 */
#include "os/global_shortcuts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace brindlow::os {

namespace {

// The casts to unsigned char matter: std::isspace is undefined for negative values, which bytes
// outside ASCII can have where char is signed.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Zero means the word is no modifier, which works because every HOTKEY_ constant is a nonzero bit.
std::uint32_t modifier_of(const std::string& word) {
  static constexpr std::pair<const char*, std::uint32_t> WORDS[] = {
      {"ctrl", HOTKEY_CTRL},     {"control", HOTKEY_CTRL}, {"alt", HOTKEY_ALT},       {"option", HOTKEY_ALT},
      {"shift", HOTKEY_SHIFT},   {"cmd", HOTKEY_SUPER},    {"command", HOTKEY_SUPER}, {"super", HOTKEY_SUPER},
      {"meta", HOTKEY_SUPER},    {"win", HOTKEY_SUPER},    {"windows", HOTKEY_SUPER},
  };
  for (const auto& [name, bit] : WORDS)
    if (word == name) return bit;
  return 0;
}

// Other spellings of a key, mapped to the canonical name.
std::string canonical_key(const std::string& word) {
  static constexpr std::pair<const char*, const char*> ALIASES[] = {
      {"esc", "escape"},      {"return", "enter"},      {"del", "delete"},      {"ins", "insert"},
      {"arrowup", "up"},      {"arrowdown", "down"},    {"arrowleft", "left"},  {"arrowright", "right"},
      {"pgup", "pageup"},     {"pgdown", "pagedown"},   {"spacebar", "space"},  {"back", "backspace"},
  };
  // A word without an alias comes back unchanged, so known_key is what decides whether it is a
  // key.
  for (const auto& [alias, name] : ALIASES)
    if (word == alias) return name;
  return word;
}

bool known_key(const std::string& key) {
  if (key.size() == 1) return std::isalnum(static_cast<unsigned char>(key[0])) || std::string_view("-=,./\\;'`[]").find(key[0]) != std::string_view::npos;
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f' &&
      std::all_of(key.begin() + 1, key.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    // At most two digits reach this point, so std::stoi can neither throw nor overflow. "f24"
    // passes, "f0" and "f25" do not, and a lone "f" was already taken as a letter.
    const int n = std::stoi(key.substr(1));
    return n >= 1 && n <= 24;
  }
  static constexpr const char* NAMED[] = {"space",  "enter", "tab",    "escape",   "backspace", "delete",
                                          "insert", "home",  "end",    "pageup",   "pagedown",  "up",
                                          "down",   "left",  "right",  "capslock", "printscreen", "pause"};
  return std::any_of(std::begin(NAMED), std::end(NAMED), [&](const char* n) { return key == n; });
}

// FNV-1a over the text form: equal texts, equal ids.
std::uint32_t identity_of(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    // The xor comes before the multiplication, as FNV-1a requires. The product wraps modulo 2^32,
    // so different texts can in principle share an id.
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

std::string HotKey::text() const {
  std::string out;
  if (modifiers & HOTKEY_CTRL) out += "ctrl+";
  if (modifiers & HOTKEY_ALT) out += "alt+";
  if (modifiers & HOTKEY_SHIFT) out += "shift+";
  if (modifiers & HOTKEY_SUPER) out += "super+";
  return out + key;
}

Result<HotKey> parse_hotkey(std::string_view text) {
  if (trim_blanks(text).empty()) return err("empty shortcut");
  HotKey hotkey;
  bool have_key = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    // For the last part plus is npos and is passed as the length, taking the rest of the text.
    // "ctrl+" therefore ends with an empty part and is refused, and a plus sign can never be the
    // main key.
    const std::string part = lower(trim_blanks(text.substr(start, plus == std::string_view::npos ? plus : plus - start)));
    if (part.empty()) return err("empty key part");
    if (std::uint32_t bit = modifier_of(part)) {
      // Bits are merged, so a repeated modifier such as "ctrl+control+a" is accepted and counts
      // once.
      hotkey.modifiers |= bit;
    } else {
      const std::string key = canonical_key(part);
      if (!known_key(key)) return err("unknown key '" + part + "'");
      if (have_key) return err("more than one main key");
      hotkey.key = key;
      have_key = true;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (!have_key) return err("no main key");
  // Hashed last, once all modifiers and the key are known, so the order in which they were typed
  // does not affect the id.
  hotkey.id = identity_of(hotkey.text());
  return hotkey;
}

}  // namespace brindlow::os
