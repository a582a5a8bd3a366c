/*
 * Checks the grammar that turns a typed shortcut into a Hotkey (modifier bits plus an optional
 * key) and back into text, along with the X11 key code and key symbol tables that lead to the same
 * keys and bits. Each test is mostly a local table of inputs beside expected results, walked by a
 * loop that names the failing row. A Hotkey prints in three forms: display, portable and debug.
 * The portable one must parse back to an equal Hotkey, so two tests feed it through the parser
 * again. The tests share no state and can run in any order.
 */
#include "shortcuts/backend/hotkey.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "os/key_source.h"
#include "shortcuts/backend/keycode.h"
#include "common/unicode.h"

namespace brindlow::shortcuts::backend {
namespace {

using M = Modifiers;

// One text and everything expected of it. The two printed forms differ on purpose: "option+space"
// displays as "Alt+Space" but keeps "option+space" as its portable text.
struct ParseCase {
  const char* text;
  // Compared bit for bit. A kind named without a side stands for both of its side bits, so M::CMD
  // here means CMD_LEFT and CMD_RIGHT together.
  std::uint32_t modifiers;
  // Empty when the text names modifiers only, as "cmd+shift" does.
  std::optional<Key> key;
  const char* display;
  const char* portable;
};

// Parts are trimmed, case is ignored, empty parts between plus signs are skipped and order does
// not matter: "a+cmd" and "cmd++a" give the same Hotkey. Repeated modifiers merge by OR, so
// "ctrl_left+ctrl" ends up as plain "ctrl". Printing uses a fixed order whatever was typed:
// "rcmd+ropt+lshift+x" comes back as "option_right+shift_left+command_right+x".
TEST(HotkeyGrammar, ParsesShortcutTexts) {
  // Some words need care: "del" is ForwardDelete while "backspace" is Delete, and "left" alone is
  // the arrow key, so "CTRL+LEFT" is Ctrl with an arrow and not the left Ctrl key.
  const ParseCase cases[] = {
      {"option+space", M::OPT, Key::Space, "Alt+Space", "option+space"},
      {"  Cmd + Shift + A  ", M::CMD | M::SHIFT, Key::A, "Shift+Super+A", "shift+command+a"},
      {"a+cmd", M::CMD, Key::A, "Super+A", "command+a"},
      {"cmd++a", M::CMD, Key::A, "Super+A", "command+a"},
      {"ctrl+alt+c", M::CTRL | M::OPT, Key::C, "Ctrl+Alt+C", "ctrl+option+c"},
      {"ctrl_left+shift+a", M::CTRL_LEFT | M::SHIFT, Key::A, "CtrlLeft+Shift+A", "ctrl_left+shift+a"},
      {"ctrl_left+ctrl", M::CTRL, std::nullopt, "Ctrl", "ctrl"},
      {"rcmd+ropt+lshift+x", M::CMD_RIGHT | M::OPT_RIGHT | M::SHIFT_LEFT, Key::X, "AltRight+ShiftLeft+SuperRight+X",
       "option_right+shift_left+command_right+x"},
      {"option", M::OPT, std::nullopt, "Alt", "option"},
      {"fn", M::FN, std::nullopt, "Fn", "fn"},
      {"function+f1", M::FN, Key::F1, "Fn+F1", "fn+f1"},
      {"altgr", M::OPT_RIGHT, std::nullopt, "AltRight", "option_right"},
      {"cmd+shift", M::CMD | M::SHIFT, std::nullopt, "Shift+Super", "shift+command"},
      {"shift+shift+shift", M::SHIFT, std::nullopt, "Shift", "shift"},
      {"f6", 0, Key::F6, "F6", "f6"},
      {"escape", 0, Key::Escape, "Escape", "escape"},
      {"num5", 0, Key::Num5, "5", "5"},
      {"keypad5", 0, Key::Keypad5, "Keypad5", "keypad5"},
      {"del", 0, Key::ForwardDelete, "ForwardDelete", "forwarddelete"},
      {"backspace", 0, Key::Delete, "Delete", "delete"},
      {"英数", 0, Key::JisEisu, "Eisu", "eisu"},
      {"§", 0, Key::Section, "§", "§"},
      {"¥", 0, Key::JisYen, "¥", "¥"},
      {"CTRL+LEFT", M::CTRL, Key::LeftArrow, "Ctrl+Left", "ctrl+left"},
      {"shift+`", M::SHIFT, Key::Grave, "Shift+`", "shift+`"},
      {"win_left+keypad*", M::CMD_LEFT, Key::KeypadMultiply, "SuperLeft+KeypadMultiply", "command_left+keypadmultiply"},
      {"cmd+mouse4", M::CMD, Key::MouseX1, "Super+MouseX1", "command+mousex1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = Hotkey::from_str(c.text);
    // Fatal, because the checks below read the parsed value; a text that fails to parse ends the
    // whole test and the later rows do not run.
    ASSERT_TRUE(parsed.is_ok()) << parsed.error().text();
    EXPECT_EQ(parsed->modifiers.bits, c.modifiers);
    EXPECT_EQ(parsed->key, c.key);
    EXPECT_EQ(parsed->display_text(), c.display);
    EXPECT_EQ(parsed->to_portable_string(), c.portable);
    // The portable text must lose nothing. For "altgr" it is "option_right", which has to parse to
    // the right side bit alone and not to both sides.
    auto again = Hotkey::from_str(parsed->to_portable_string());
    ASSERT_TRUE(again.is_ok());
    EXPECT_EQ(again.value(), parsed.value());
  }
}

// Texts with nothing left after trimming and skipping empty parts count as empty, so " + + " fails
// like "". Once a key is set, a further part that is not a modifier is reported as a second key
// before its name is looked up: "ctrl+a+Nope" complains about multiple keys, not about an unknown
// one. Messages quote the part trimmed but in its typed case.
TEST(HotkeyGrammar, RejectsBadTextsWithTheirMessages) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "Hotkey cannot be empty (must have at least a key or modifiers)"},
      {"   ", "Hotkey cannot be empty (must have at least a key or modifiers)"},
      {"+", "Hotkey cannot be empty (must have at least a key or modifiers)"},
      {" + + ", "Hotkey cannot be empty (must have at least a key or modifiers)"},
      {"ctrl+a+b", "Invalid hotkey format: Multiple keys specified: already have a key, found 'b'"},
      {"ctrl+a+Nope", "Invalid hotkey format: Multiple keys specified: already have a key, found 'Nope'"},
      {"ctrl+Nope", "Unknown key: Nope"},
      {"ctrl+ Nope ", "Unknown key: Nope"},
      {"lmeta+a", "Unknown key: lmeta"},
      {"rsuper", "Unknown key: rsuper"},
      {"lwin+a", "Unknown key: lwin"},
      {"ctrl+plus", "Unknown key: plus"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    auto parsed = Hotkey::from_str(text);
    // Fatal, since the next line reads the error, which a successful parse does not have.
    ASSERT_TRUE(parsed.is_err());
    EXPECT_EQ(parsed.error().text(), message);
  }
  // The table compares texts only; these three pin the kind behind each form of message, for code
  // that branches on the kind.
  EXPECT_EQ(Hotkey::from_str("").error().kind(), ErrorKind::EmptyHotkey);
  EXPECT_EQ(Hotkey::from_str("ctrl+a+b").error().kind(), ErrorKind::InvalidFormat);
  EXPECT_EQ(Hotkey::from_str("ctrl+Nope").error().kind(), ErrorKind::UnknownKey);
}

// Every accepted name, as users may have stored them.
TEST(HotkeyGrammar, AcceptsEveryKeyName) {
  // The plus sign separates parts, which is why KeypadPlus has a word as its only name here while
  // the other keypad operators also take their sign. "back" names a mouse button, not Backspace.
  const std::pair<Key, std::vector<std::string>> names[] = {
      {Key::Space, {"space"}}, {Key::Return, {"return", "enter"}}, {Key::Tab, {"tab"}},
      {Key::Escape, {"escape", "esc"}}, {Key::Delete, {"delete", "backspace"}},
      {Key::ForwardDelete, {"forwarddelete", "del"}}, {Key::Home, {"home"}}, {Key::End, {"end"}},
      {Key::PageUp, {"pageup"}}, {Key::PageDown, {"pagedown"}}, {Key::LeftArrow, {"left", "leftarrow"}},
      {Key::RightArrow, {"right", "rightarrow"}}, {Key::UpArrow, {"up", "uparrow"}},
      {Key::DownArrow, {"down", "downarrow"}}, {Key::Minus, {"-", "minus"}}, {Key::Equal, {"=", "equal", "equals"}},
      {Key::LeftBracket, {"[", "leftbracket"}}, {Key::RightBracket, {"]", "rightbracket"}},
      {Key::Backslash, {"\\", "backslash"}}, {Key::Semicolon, {";", "semicolon"}}, {Key::Quote, {"'", "quote"}},
      {Key::Comma, {",", "comma"}}, {Key::Period, {".", "period"}}, {Key::Slash, {"/", "slash"}},
      {Key::Grave, {"`", "grave", "backtick"}}, {Key::Section, {"§", "section"}},
      {Key::JisYen, {"¥", "yen", "jisyen"}}, {Key::JisUnderscore, {"jisunderscore"}},
      {Key::JisEisu, {"eisu", "jiseisu", "英数"}}, {Key::JisKana, {"kana", "jiskana", "かな"}},
      {Key::KeypadDecimal, {"keypaddecimal", "keypad."}}, {Key::KeypadMultiply, {"keypadmultiply", "keypad*"}},
      {Key::KeypadPlus, {"keypadplus"}}, {Key::KeypadClear, {"keypadclear"}},
      {Key::KeypadDivide, {"keypaddivide", "keypad/"}}, {Key::KeypadEnter, {"keypadenter"}},
      {Key::KeypadMinus, {"keypadminus", "keypad-"}}, {Key::KeypadEquals, {"keypadequals", "keypad="}},
      {Key::KeypadComma, {"keypadcomma", "keypad,"}}, {Key::CapsLock, {"capslock", "caps"}},
      {Key::ScrollLock, {"scrolllock", "scroll"}}, {Key::NumLock, {"numlock"}},
      {Key::MouseLeft, {"mouseleft", "mouse1", "leftclick", "lmb"}},
      {Key::MouseRight, {"mouseright", "mouse2", "rightclick", "rmb"}},
      {Key::MouseMiddle, {"mousemiddle", "mouse3", "middleclick", "mmb"}},
      {Key::MouseX1, {"mousex1", "mouse4", "xbutton1", "back"}},
      {Key::MouseX2, {"mousex2", "mouse5", "xbutton2", "forward"}},
  };
  for (const auto& [key, list] : names) {
    for (const auto& name : list) {
      SCOPED_TRACE(name);
      EXPECT_EQ(key_from_name(name), key);
    }
  }
  // Computes the expected key by offset, so the enumerators from A to Z must stay consecutive and
  // in order: 'a' + 2 is 'c', and Key::A + 2 has to be Key::C.
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(key_from_name(std::string(1, static_cast<char>('a' + i))), static_cast<Key>(static_cast<int>(Key::A) + i));
  }
  // A bare digit and its "num" form are the same key, while the "keypad" form is a separate one.
  // Both runs of enumerators must start at 0 and go up to 9 without a gap.
  for (int i = 0; i < 10; ++i) {
    const auto digit = std::to_string(i);
    EXPECT_EQ(key_from_name(digit), static_cast<Key>(static_cast<int>(Key::Num0) + i));
    EXPECT_EQ(key_from_name("num" + digit), static_cast<Key>(static_cast<int>(Key::Num0) + i));
    EXPECT_EQ(key_from_name("keypad" + digit), static_cast<Key>(static_cast<int>(Key::Keypad0) + i));
  }
  // F1 sits at offset 0, hence the - 1: "f20" must be Key::F1 + 19.
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(key_from_name("f" + std::to_string(i)), static_cast<Key>(static_cast<int>(Key::F1) + i - 1));
  }
  // Function keys stop at f20. The lookup does not fold case itself, so a caller has to lower-case
  // the name first; Hotkey::from_str accepts "Cmd" and "CTRL", but key_from_name refuses "Space".
  EXPECT_EQ(key_from_name("f21"), std::nullopt);
  EXPECT_EQ(key_from_name("Space"), std::nullopt) << "the lookup takes lower-cased names";
}

// Walks the Key values by number from 0 to KEY_COUNT - 1, so they must be dense. A key added to
// the enum without a display text that parses back fails here even if no table above mentions it.
TEST(HotkeyGrammar, EveryKeyAloneAndWithModifiersRoundTrips) {
  // No modifiers, one kind on both sides, single sides of two kinds, everything at once, and two
  // single sides the other way round. A printer or parser that mixes up sides fails on the mixed
  // sets.
  const std::uint32_t modifier_sets[] = {0, M::CMD, M::CMD_LEFT | M::SHIFT_RIGHT, M::CTRL | M::OPT | M::SHIFT | M::CMD | M::FN,
                                         M::OPT_RIGHT | M::CTRL_LEFT};
  // Two keys sharing a display text would collapse into one entry, leaving the set smaller than
  // KEY_COUNT at the end.
  std::set<std::string> displays;
  for (std::size_t i = 0; i < KEY_COUNT; ++i) {
    const Key key = static_cast<Key>(i);
    displays.insert(std::string(key_display_text(key)));
    // The display text, lower-cased, must itself be an accepted name: "ForwardDelete" is found as
    // "forwarddelete".
    EXPECT_EQ(key_from_name(unicode::to_lower_full(key_display_text(key))), key) << key_debug_name(key);
    for (std::uint32_t bits : modifier_sets) {
      const Hotkey hotkey{Modifiers(bits), key};
      auto parsed = Hotkey::from_str(hotkey.to_portable_string());
      ASSERT_TRUE(parsed.is_ok()) << hotkey.to_portable_string();
      EXPECT_EQ(parsed.value(), hotkey) << hotkey.to_portable_string();
    }
  }
  EXPECT_EQ(displays.size(), KEY_COUNT) << "display texts are unique";
  // Debug names follow the enumerators and not the display texts: the number row keys display as
  // bare digits, yet keep their Num prefix here.
  EXPECT_EQ(key_debug_name(Key::MouseX2), "MouseX2");
  EXPECT_EQ(key_debug_name(Key::Num0), "Num0");
}

// A name without a side yields both side bits, a name with one yields a single bit, and "altgr" is
// the right Alt. "meta" as a word belongs to the CMD kind, although the META_L key symbol counts
// as the left Alt in the key symbol test below.
TEST(HotkeyGrammar, ModifierNames) {
  const std::pair<std::uint32_t, std::vector<std::string>> names[] = {
      {M::CMD, {"cmd", "command", "meta", "super", "win", "windows"}},
      {M::CMD_LEFT, {"lcmd", "cmdleft", "cmd_left", "lcommand", "commandleft", "command_left", "metaleft", "meta_left",
                     "superleft", "super_left", "winleft", "win_left", "windowsleft", "windows_left"}},
      {M::CMD_RIGHT, {"rcmd", "cmdright", "cmd_right", "rcommand", "commandright", "command_right", "metaright",
                      "meta_right", "superright", "super_right", "winright", "win_right", "windowsright", "windows_right"}},
      {M::SHIFT, {"shift"}},
      {M::SHIFT_LEFT, {"lshift", "shiftleft", "shift_left"}},
      {M::SHIFT_RIGHT, {"rshift", "shiftright", "shift_right"}},
      {M::CTRL, {"ctrl", "control"}},
      {M::CTRL_LEFT, {"lctrl", "ctrlleft", "ctrl_left", "lcontrol", "controlleft", "control_left"}},
      {M::CTRL_RIGHT, {"rctrl", "ctrlright", "ctrl_right", "rcontrol", "controlright", "control_right"}},
      {M::OPT, {"opt", "option", "alt"}},
      {M::OPT_LEFT, {"lopt", "optleft", "opt_left", "loption", "optionleft", "option_left", "lalt", "altleft", "alt_left"}},
      {M::OPT_RIGHT, {"ropt", "optright", "opt_right", "roption", "optionright", "option_right", "ralt", "altright",
                      "alt_right", "altgr"}},
      {M::FN, {"fn", "function"}},
  };
  for (const auto& [bits, list] : names) {
    for (const auto& name : list) {
      SCOPED_TRACE(name);
      auto parsed = Modifiers::from_name(name);
      // Fatal, because an empty optional must not be dereferenced on the next line.
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(parsed->bits, bits);
    }
  }
  // The one-letter side prefix works for cmd and command but not for meta, super or win, which
  // take only the suffixed forms such as "win_left". "CMD" fails because this lookup expects lower
  // case too.
  for (const char* name : {"lmeta", "rsuper", "lwin", "hyper", "CMD"}) {
    EXPECT_FALSE(Modifiers::from_name(name).has_value()) << name;
  }
}

// For Ctrl, Alt, Shift and Super, two sets match when both lack the kind or when they share at
// least one side; Fn must be equal in both. So CMD matches CMD_RIGHT through the shared right bit,
// CMD_LEFT against CMD_RIGHT shares nothing, and OPT against OPT_LEFT with SHIFT_LEFT fails on the
// extra Shift.
TEST(HotkeyGrammar, MatchesIsSideAwareAndSymmetric) {
  struct Case {
    std::uint32_t a;
    std::uint32_t b;
    bool expected;
  };
  const Case cases[] = {
      {M::CMD, M::CMD_RIGHT, true},
      {M::CMD_LEFT, M::CMD_RIGHT, false},
      {M::CMD_LEFT, M::CMD_LEFT | M::CMD_RIGHT, true},
      {M::CMD_LEFT, M::CMD_LEFT, true},
      {M::OPT, 0, false},
      {0, 0, true},
      {M::FN, 0, false},
      {M::FN, M::FN, true},
      {M::OPT | M::FN, M::OPT_LEFT, false},
      {M::OPT, M::OPT_LEFT | M::SHIFT_LEFT, false},
      {M::CTRL | M::SHIFT, M::CTRL_RIGHT | M::SHIFT_LEFT, true},
      {M::CTRL_RIGHT | M::SHIFT, M::CTRL_LEFT | M::SHIFT_LEFT, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Modifiers(c.a).debug_text() + " vs " + Modifiers(c.b).debug_text());
    EXPECT_EQ(Modifiers::matches(Modifiers(c.a), Modifiers(c.b)), c.expected);
    // The same pair swapped: callers may pass the hotkey and the held state in either order.
    EXPECT_EQ(Modifiers::matches(Modifiers(c.b), Modifiers(c.a)), c.expected);
  }
}

// Both texts list modifiers in their own fixed order, however the bits were combined: display runs
// Ctrl, Alt, Shift, Super, Fn, while debug names each side bit, with Shift before Fn and Fn before
// the Alt bits in the row below.
TEST(HotkeyGrammar, DisplayAndDebugTexts) {
  EXPECT_EQ(Hotkey{}.display_text(), "(none)");
  // An empty Hotkey is the one value that does not round trip: its portable text is "", which the
  // parser rejects as EmptyHotkey.
  EXPECT_EQ(Hotkey{}.to_portable_string(), "");
  EXPECT_EQ(Modifiers().display_text(), "");
  EXPECT_EQ(Modifiers().debug_text(), "Modifiers(0x0)");
  EXPECT_EQ(Modifiers(M::CMD).debug_text(), "Modifiers(CMD_LEFT | CMD_RIGHT)");
  EXPECT_EQ(Modifiers(M::OPT_RIGHT | M::FN | M::SHIFT_LEFT).debug_text(), "Modifiers(SHIFT_LEFT | FN | OPT_RIGHT)");
  EXPECT_EQ(Modifiers(M::CTRL | M::OPT | M::SHIFT | M::CMD | M::FN).display_text(), "Ctrl+Alt+Shift+Super+Fn");
  EXPECT_EQ((Hotkey{Modifiers(M::OPT), Key::Space}).debug_text(),
            "Hotkey { modifiers: Modifiers(OPT_LEFT | OPT_RIGHT), key: Some(Space) }");
  EXPECT_EQ((Hotkey{Modifiers(M::FN), std::nullopt}).debug_text(), "Hotkey { modifiers: Modifiers(FN), key: None }");
  // Equality is exact where matching is not. "cmd+a" and "cmd_left+a" can match the same key
  // press, yet they are different hotkeys and may sit side by side in a set. The hash check shows
  // that the modifier bits take part in the hash.
  EXPECT_NE(Hotkey::from_str("cmd+a").value(), Hotkey::from_str("cmd_left+a").value());
  EXPECT_NE(std::hash<Hotkey>{}(Hotkey::from_str("cmd+a").value()),
            std::hash<Hotkey>{}(Hotkey::from_str("cmd_left+a").value()));
}

// The detail is used differently by kind. Most kinds put it after a fixed prefix,
// CaptureUnavailable shows it in place of its default sentence, and CaptureStart sets it in the
// middle of a longer one.
TEST(HotkeyGrammar, ErrorTexts) {
  const std::pair<Error, const char*> cases[] = {
      {Error(ErrorKind::Io, "Broken pipe"), "IO error: Broken pipe"},
      {Error(ErrorKind::CaptureUnavailable),
       "This desktop does not let the program capture keys, so its global shortcuts cannot work"},
      {Error(ErrorKind::CaptureUnavailable, "The X display lacks the XTEST extension"),
       "The X display lacks the XTEST extension"},
      {Error(ErrorKind::CaptureStart, "Failed to enable the record context"),
       "Key capture could not start on this X display: Failed to enable the record context. Check that DISPLAY "
       "names the running X session and that it offers the RECORD and XTEST extensions, then try again"},
      {Error(ErrorKind::HotkeyNotFound, "HotkeyId(7)"), "Hotkey with id HotkeyId(7) not found"},
      {Error(ErrorKind::HotkeyAlreadyRegistered, "Alt+Space (id: HotkeyId(0))"),
       "Hotkey already registered: Alt+Space (id: HotkeyId(0))"},
      {Error(ErrorKind::EventLoopNotRunning), "Event loop not running"},
      {Error(ErrorKind::Timeout), "Operation timed out"},
      {Error(ErrorKind::RecordingFailed), "Failed to start recording"},
      {Error(ErrorKind::Platform, "y"), "Platform error: y"},
      {Error(ErrorKind::UnknownModifier, "z"), "Unknown modifier: z"},
      {Error(ErrorKind::MutexPoisoned), "Internal error: Mutex poisoned"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.text(), text);
}

// Each mapped code must come back from its key unchanged, which also rules out two codes sharing
// one key, since the reverse lookup can return only one of them.
TEST(KeyCodes, FollowTheX11KeyCodesOfAPcKeyboard) {
  int mapped = 0;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int code = 0; code < 256; ++code) {
    if (auto key = keycode_to_key(static_cast<std::uint8_t>(code))) {
      ++mapped;
      EXPECT_EQ(key_to_keycode(*key), code) << key_debug_name(*key);
    }
  }
  // The round trip above would still pass if an entry vanished from both directions; the count
  // would not. Adding or removing a mapped code means changing this number.
  EXPECT_EQ(mapped, 107);
  const std::pair<std::uint8_t, Key> samples[] = {
      {38, Key::A},         {39, Key::S},          {52, Key::Z},          {94, Key::Section},     {10, Key::Num1},
      {19, Key::Num0},      {36, Key::Return},     {65, Key::Space},      {49, Key::Grave},       {22, Key::Delete},
      {9, Key::Escape},     {66, Key::CapsLock},   {195, Key::F17},       {77, Key::NumLock},     {78, Key::ScrollLock},
      {104, Key::KeypadEnter}, {90, Key::Keypad0}, {81, Key::Keypad9},   {132, Key::JisYen},     {97, Key::JisUnderscore},
      {72, Key::F6},        {102, Key::JisEisu},   {100, Key::JisKana},   {119, Key::ForwardDelete}, {67, Key::F1},
      {96, Key::F12},       {113, Key::LeftArrow}, {111, Key::UpArrow},   {125, Key::KeypadEquals},
  };
  for (const auto& [code, key] : samples) EXPECT_EQ(keycode_to_key(code), key) << int(code);
  // The modifier keys, the media keys and codes below 8 name no Key.
  for (int code : {0, 7, 37, 50, 62, 64, 105, 108, 133, 134, 121, 122, 123, 255}) {
    EXPECT_EQ(keycode_to_key(static_cast<std::uint8_t>(code)), std::nullopt) << code;
  }
  // Some keys have no key code, so the reverse lookup has to be able to answer with nothing. The
  // mouse keys arrive as button events instead.
  for (Key key : {Key::KeypadClear, Key::MouseLeft, Key::MouseX2}) EXPECT_EQ(key_to_keycode(key), std::nullopt);
}

// Left and right come from the key symbol, not the key code, so a remapped keyboard still reports
// the right modifier. META_L counts as the left Alt and ISO_LEVEL3_SHIFT, the AltGr symbol, as the
// right one. Caps Lock has no bit, because it is handled as a Key.
TEST(KeyCodes, ModifierKeysAreKnownByTheirKeySymbols) {
  using M = Modifiers;
  const std::pair<std::uint32_t, std::optional<std::uint32_t>> cases[] = {
      {os::keysym::SHIFT_L, M::SHIFT_LEFT},  {os::keysym::SHIFT_R, M::SHIFT_RIGHT},
      {os::keysym::CONTROL_L, M::CTRL_LEFT}, {os::keysym::CONTROL_R, M::CTRL_RIGHT},
      {os::keysym::ALT_L, M::OPT_LEFT},      {os::keysym::ALT_R, M::OPT_RIGHT},
      {os::keysym::META_L, M::OPT_LEFT},     {os::keysym::ISO_LEVEL3_SHIFT, M::OPT_RIGHT},
      {os::keysym::SUPER_L, M::CMD_LEFT},    {os::keysym::SUPER_R, M::CMD_RIGHT},
      {os::keysym::FN, M::FN},               {os::keysym::CAPS_LOCK, std::nullopt},
      {0x61 /* a */, std::nullopt},          {0, std::nullopt},
  };
  for (const auto& [symbol, bit] : cases) EXPECT_EQ(modifier_bit(symbol), bit) << std::hex << symbol;
}

}  // namespace
}  // namespace brindlow::shortcuts::backend
