/*
 * Translates X key codes to keys and back, and modifier key symbols to modifier bits. A single
 * list of code and key pairs is expanded at compile time into two arrays, one for each direction,
 * so both lookups are a plain index and cannot drift apart. Modifier symbols are few and are found
 * by a linear scan. The event handler asks for the modifier bit first and looks up the key code
 * only when the symbol is neither a modifier nor Caps Lock.
 */
#include "shortcuts/backend/keycode.h"

#include <array>

#include "os/key_source.h"
#include "shortcuts/backend/modifiers.h"

namespace brindlow::shortcuts::backend {

namespace {

using K = Key;

struct CodeKey {
  std::uint8_t code;
  Key key;
};

// One row per key that has a code, by code.
constexpr CodeKey CODES[] = {
    {9, K::Escape}, {10, K::Num1}, {11, K::Num2}, {12, K::Num3}, {13, K::Num4}, {14, K::Num5}, {15, K::Num6},
    {16, K::Num7}, {17, K::Num8}, {18, K::Num9}, {19, K::Num0}, {20, K::Minus}, {21, K::Equal}, {22, K::Delete},
    {23, K::Tab}, {24, K::Q}, {25, K::W}, {26, K::E}, {27, K::R}, {28, K::T}, {29, K::Y}, {30, K::U}, {31, K::I},
    {32, K::O}, {33, K::P}, {34, K::LeftBracket}, {35, K::RightBracket}, {36, K::Return}, {38, K::A}, {39, K::S},
    {40, K::D}, {41, K::F}, {42, K::G}, {43, K::H}, {44, K::J}, {45, K::K}, {46, K::L}, {47, K::Semicolon},
    {48, K::Quote}, {49, K::Grave}, {51, K::Backslash}, {52, K::Z}, {53, K::X}, {54, K::C}, {55, K::V},
    {56, K::B}, {57, K::N}, {58, K::M}, {59, K::Comma}, {60, K::Period}, {61, K::Slash}, {63, K::KeypadMultiply},
    {65, K::Space}, {66, K::CapsLock}, {67, K::F1}, {68, K::F2}, {69, K::F3}, {70, K::F4}, {71, K::F5},
    {72, K::F6}, {73, K::F7}, {74, K::F8}, {75, K::F9}, {76, K::F10}, {77, K::NumLock}, {78, K::ScrollLock},
    {79, K::Keypad7}, {80, K::Keypad8}, {81, K::Keypad9}, {82, K::KeypadMinus}, {83, K::Keypad4},
    {84, K::Keypad5}, {85, K::Keypad6}, {86, K::KeypadPlus}, {87, K::Keypad1}, {88, K::Keypad2},
    {89, K::Keypad3}, {90, K::Keypad0}, {91, K::KeypadDecimal}, {94, K::Section}, {95, K::F11}, {96, K::F12},
    {97, K::JisUnderscore}, {100, K::JisKana}, {102, K::JisEisu}, {103, K::KeypadComma}, {104, K::KeypadEnter},
    {106, K::KeypadDivide}, {110, K::Home}, {111, K::UpArrow}, {112, K::PageUp}, {113, K::LeftArrow},
    {114, K::RightArrow}, {115, K::End}, {116, K::DownArrow}, {117, K::PageDown}, {119, K::ForwardDelete},
    {125, K::KeypadEquals}, {132, K::JisYen}, {191, K::F13}, {192, K::F14}, {193, K::F15}, {194, K::F16},
    {195, K::F17}, {196, K::F18}, {197, K::F19}, {198, K::F20},
};

// Has a slot for each possible 8-bit code, so no index can fall outside. Empty slots hold -1
// rather than 0, because 0 is the number of the first key in the enum.
constexpr std::array<int, 256> make_code_to_key() {
  std::array<int, 256> keys{};
  for (auto& key : keys) key = -1;
  for (const auto& row : CODES) keys[row.code] = static_cast<int>(row.key);
  return keys;
}

// The inverse of the table above: the row {38, A} puts 38 in A's slot. A key should have one row
// only, since a later row for the same key would overwrite the earlier code. Keys without a row,
// such as the mouse buttons, keep -1.
constexpr std::array<int, KEY_COUNT> make_key_to_code() {
  std::array<int, KEY_COUNT> codes{};
  for (auto& code : codes) code = -1;
  for (const auto& row : CODES) codes[static_cast<std::size_t>(row.key)] = row.code;
  return codes;
}

constexpr std::array<int, 256> CODE_TO_KEY = make_code_to_key();
constexpr std::array<int, KEY_COUNT> KEY_TO_CODE = make_key_to_code();

struct SymbolBit {
  std::uint32_t keysym;
  std::uint32_t bit;
};

// Several symbols may share a bit, so the mapping cannot be reversed: Alt_L and Meta_L both give
// OPT_LEFT, and the held-modifier state cannot tell them apart.
constexpr SymbolBit MODIFIER_KEYS[] = {
    {os::keysym::SHIFT_L, Modifiers::SHIFT_LEFT},   {os::keysym::SHIFT_R, Modifiers::SHIFT_RIGHT},
    {os::keysym::CONTROL_L, Modifiers::CTRL_LEFT},  {os::keysym::CONTROL_R, Modifiers::CTRL_RIGHT},
    {os::keysym::ALT_L, Modifiers::OPT_LEFT},       {os::keysym::ALT_R, Modifiers::OPT_RIGHT},
    {os::keysym::META_L, Modifiers::OPT_LEFT},      {os::keysym::META_R, Modifiers::OPT_RIGHT},
    {os::keysym::ISO_LEVEL3_SHIFT, Modifiers::OPT_RIGHT},
    {os::keysym::SUPER_L, Modifiers::CMD_LEFT},     {os::keysym::SUPER_R, Modifiers::CMD_RIGHT},
    {os::keysym::FN, Modifiers::FN},
};

}  // namespace

std::optional<Key> keycode_to_key(std::uint8_t keycode) {
  if (CODE_TO_KEY[keycode] < 0) return std::nullopt;
  return static_cast<Key>(CODE_TO_KEY[keycode]);
}

// An empty result means the key cannot be asked for by code; swallowed_keys leaves out a hotkey on
// such a key.
std::optional<std::uint8_t> key_to_keycode(Key key) {
  const int code = KEY_TO_CODE[static_cast<std::size_t>(key)];
  if (code < 0) return std::nullopt;
  return static_cast<std::uint8_t>(code);
}

// Takes the key symbol rather than the code, so the answer follows the user's layout. Modifier
// keys have no rows in CODES, which makes this the only way they are recognised.
std::optional<std::uint32_t> modifier_bit(std::uint32_t keysym) {
  for (const auto& row : MODIFIER_KEYS) {
    if (row.keysym == keysym) return row.bit;
  }
  return std::nullopt;
}

}  // namespace brindlow::shortcuts::backend
