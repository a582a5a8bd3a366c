#include "shortcuts/backend/keycode.h"

#include <array>

namespace brindlow::shortcuts::backend {

namespace {

using K = Key;
constexpr int NO_KEY = -1;
#define KEY(name) static_cast<int>(K::name)

// Index: key code. The gaps are the modifier keys (54 to 63 but
// Caps Lock), 52, the media keys (72 to 74), Help (114) and unassigned codes.
constexpr std::array<int, 127> CODE_TO_KEY{
    KEY(A), KEY(S), KEY(D), KEY(F), KEY(H), KEY(G), KEY(Z), KEY(X),                         // 0-7
    KEY(C), KEY(V), KEY(Section), KEY(B), KEY(Q), KEY(W), KEY(E), KEY(R),                   // 8-15
    KEY(Y), KEY(T), KEY(Num1), KEY(Num2), KEY(Num3), KEY(Num4), KEY(Num6), KEY(Num5),       // 16-23
    KEY(Equal), KEY(Num9), KEY(Num7), KEY(Minus), KEY(Num8), KEY(Num0), KEY(RightBracket),  // 24-30
    KEY(O), KEY(U), KEY(LeftBracket), KEY(I), KEY(P), KEY(Return), KEY(L), KEY(J),          // 31-38
    KEY(Quote), KEY(K), KEY(Semicolon), KEY(Backslash), KEY(Comma), KEY(Slash), KEY(N),     // 39-45
    KEY(M), KEY(Period), KEY(Tab), KEY(Space), KEY(Grave), KEY(Delete), NO_KEY,             // 46-52
    KEY(Escape), NO_KEY, NO_KEY, NO_KEY, KEY(CapsLock), NO_KEY, NO_KEY, NO_KEY, NO_KEY,     // 53-61
    NO_KEY, NO_KEY, KEY(F17), KEY(KeypadDecimal), NO_KEY, KEY(KeypadMultiply), NO_KEY,      // 62-68
    KEY(KeypadPlus), NO_KEY, KEY(KeypadClear), NO_KEY, NO_KEY, NO_KEY, KEY(KeypadDivide),   // 69-75
    KEY(KeypadEnter), NO_KEY, KEY(KeypadMinus), KEY(F18), KEY(F19), KEY(KeypadEquals),      // 76-81
    KEY(Keypad0), KEY(Keypad1), KEY(Keypad2), KEY(Keypad3), KEY(Keypad4), KEY(Keypad5),     // 82-87
    KEY(Keypad6), KEY(Keypad7), KEY(F20), KEY(Keypad8), KEY(Keypad9), KEY(JisYen),          // 88-93
    KEY(JisUnderscore), KEY(KeypadComma), KEY(F5), KEY(F6), KEY(F7), KEY(F3), KEY(F8),      // 94-100
    KEY(F9), KEY(JisEisu), KEY(F11), KEY(JisKana), KEY(F13), KEY(F16), KEY(F14), NO_KEY,    // 101-108
    KEY(F10), NO_KEY, KEY(F12), NO_KEY, KEY(F15), NO_KEY, KEY(Home), KEY(PageUp),           // 109-116
    KEY(ForwardDelete), KEY(F4), KEY(End), KEY(F2), KEY(PageDown), KEY(F1), KEY(LeftArrow), // 117-123
    KEY(RightArrow), KEY(DownArrow), KEY(UpArrow),                                          // 124-126
};
#undef KEY

constexpr std::array<int, KEY_COUNT> make_key_to_code() {
  std::array<int, KEY_COUNT> codes{};
  for (auto& code : codes) code = -1;
  for (int code = 0; code < static_cast<int>(CODE_TO_KEY.size()); ++code) {
    if (CODE_TO_KEY[code] != NO_KEY) codes[CODE_TO_KEY[code]] = code;
  }
  return codes;
}

constexpr std::array<int, KEY_COUNT> KEY_TO_CODE = make_key_to_code();

}  // namespace

std::optional<Key> keycode_to_key(std::uint16_t keycode) {
  if (keycode >= CODE_TO_KEY.size() || CODE_TO_KEY[keycode] == NO_KEY) return std::nullopt;
  return static_cast<Key>(CODE_TO_KEY[keycode]);
}

std::optional<std::uint16_t> key_to_keycode(Key key) {
  const int code = KEY_TO_CODE[static_cast<std::size_t>(key)];
  if (code < 0) return std::nullopt;
  return static_cast<std::uint16_t>(code);
}

}  // namespace brindlow::shortcuts::backend
