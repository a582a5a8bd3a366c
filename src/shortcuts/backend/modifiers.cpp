/*
 * Compares, prints and parses sets of modifier keys in which the left and right key of a kind have
 * separate bits. Matching walks the kinds pair by pair, so a requirement for either side accepts
 * whichever side is held. The two text forms serve different readers: one joins short key names
 * with plus signs, the other lists the raw flags. Parsing is a lookup in a fixed table of
 * lower-case spellings. Nothing here keeps state, so the functions may run on any thread.
 */
#include "shortcuts/backend/modifiers.h"

#include <array>
#include <utility>

namespace brindlow::shortcuts::backend {

namespace {

// The two bits of one kind; or-ed together they form the "either side" mask.
struct KindBits {
  std::uint32_t left;
  std::uint32_t right;
};

// Fn is absent because it has a single bit and no sides; matches() compares it separately. A new
// two-sided kind has to be added here, or matches() would ignore it.
constexpr std::array<KindBits, 4> KINDS{{
    {Modifiers::CMD_LEFT, Modifiers::CMD_RIGHT},
    {Modifiers::SHIFT_LEFT, Modifiers::SHIFT_RIGHT},
    {Modifiers::CTRL_LEFT, Modifiers::CTRL_RIGHT},
    {Modifiers::OPT_LEFT, Modifiers::OPT_RIGHT},
}};

struct NamedBits {
  std::string_view name;
  std::uint32_t bits;
};

// Names without a side map to both bits, so "ctrl" gives 0x084 and accepts either key, while
// "lctrl" gives 0x004 alone. "altgr" stands for the right Opt key only. Spellings are matched
// whole, so each accepted variant needs its own entry.
constexpr NamedBits MODIFIER_NAMES[] = {
    {"cmd", Modifiers::CMD}, {"command", Modifiers::CMD}, {"meta", Modifiers::CMD},
    {"super", Modifiers::CMD}, {"win", Modifiers::CMD}, {"windows", Modifiers::CMD},
    {"lcmd", Modifiers::CMD_LEFT}, {"cmdleft", Modifiers::CMD_LEFT}, {"cmd_left", Modifiers::CMD_LEFT},
    {"lcommand", Modifiers::CMD_LEFT}, {"commandleft", Modifiers::CMD_LEFT},
    {"command_left", Modifiers::CMD_LEFT}, {"metaleft", Modifiers::CMD_LEFT},
    {"meta_left", Modifiers::CMD_LEFT}, {"superleft", Modifiers::CMD_LEFT},
    {"super_left", Modifiers::CMD_LEFT}, {"winleft", Modifiers::CMD_LEFT},
    {"win_left", Modifiers::CMD_LEFT}, {"windowsleft", Modifiers::CMD_LEFT},
    {"windows_left", Modifiers::CMD_LEFT},
    {"rcmd", Modifiers::CMD_RIGHT}, {"cmdright", Modifiers::CMD_RIGHT}, {"cmd_right", Modifiers::CMD_RIGHT},
    {"rcommand", Modifiers::CMD_RIGHT}, {"commandright", Modifiers::CMD_RIGHT},
    {"command_right", Modifiers::CMD_RIGHT}, {"metaright", Modifiers::CMD_RIGHT},
    {"meta_right", Modifiers::CMD_RIGHT}, {"superright", Modifiers::CMD_RIGHT},
    {"super_right", Modifiers::CMD_RIGHT}, {"winright", Modifiers::CMD_RIGHT},
    {"win_right", Modifiers::CMD_RIGHT}, {"windowsright", Modifiers::CMD_RIGHT},
    {"windows_right", Modifiers::CMD_RIGHT},
    {"shift", Modifiers::SHIFT},
    {"lshift", Modifiers::SHIFT_LEFT}, {"shiftleft", Modifiers::SHIFT_LEFT}, {"shift_left", Modifiers::SHIFT_LEFT},
    {"rshift", Modifiers::SHIFT_RIGHT}, {"shiftright", Modifiers::SHIFT_RIGHT},
    {"shift_right", Modifiers::SHIFT_RIGHT},
    {"ctrl", Modifiers::CTRL}, {"control", Modifiers::CTRL},
    {"lctrl", Modifiers::CTRL_LEFT}, {"ctrlleft", Modifiers::CTRL_LEFT}, {"ctrl_left", Modifiers::CTRL_LEFT},
    {"lcontrol", Modifiers::CTRL_LEFT}, {"controlleft", Modifiers::CTRL_LEFT},
    {"control_left", Modifiers::CTRL_LEFT},
    {"rctrl", Modifiers::CTRL_RIGHT}, {"ctrlright", Modifiers::CTRL_RIGHT}, {"ctrl_right", Modifiers::CTRL_RIGHT},
    {"rcontrol", Modifiers::CTRL_RIGHT}, {"controlright", Modifiers::CTRL_RIGHT},
    {"control_right", Modifiers::CTRL_RIGHT},
    {"opt", Modifiers::OPT}, {"option", Modifiers::OPT}, {"alt", Modifiers::OPT},
    {"lopt", Modifiers::OPT_LEFT}, {"optleft", Modifiers::OPT_LEFT}, {"opt_left", Modifiers::OPT_LEFT},
    {"loption", Modifiers::OPT_LEFT}, {"optionleft", Modifiers::OPT_LEFT},
    {"option_left", Modifiers::OPT_LEFT}, {"lalt", Modifiers::OPT_LEFT}, {"altleft", Modifiers::OPT_LEFT},
    {"alt_left", Modifiers::OPT_LEFT},
    {"ropt", Modifiers::OPT_RIGHT}, {"optright", Modifiers::OPT_RIGHT}, {"opt_right", Modifiers::OPT_RIGHT},
    {"roption", Modifiers::OPT_RIGHT}, {"optionright", Modifiers::OPT_RIGHT},
    {"option_right", Modifiers::OPT_RIGHT}, {"ralt", Modifiers::OPT_RIGHT}, {"altright", Modifiers::OPT_RIGHT},
    {"alt_right", Modifiers::OPT_RIGHT}, {"altgr", Modifiers::OPT_RIGHT},
    {"fn", Modifiers::FN}, {"function", Modifiers::FN},
};

}  // namespace

// Every kind must agree, and one that differs ends the comparison. CMD (0x021) matches an observed
// CMD_LEFT (0x001), but CMD_LEFT does not match CMD_RIGHT (0x020), as neither side holds both
// bits.
bool Modifiers::matches(Modifiers a, Modifiers b) {
  for (const auto& kind : KINDS) {
    const std::uint32_t both = kind.left | kind.right;
    const std::uint32_t pa = a.bits & both;
    const std::uint32_t pb = b.bits & both;
    // Also covers a kind absent from both sets, where both parts are 0.
    if (pa == pb) continue;
    // The non-zero tests keep "either side" from matching "not held": 0x021 against 0 fails.
    // Because the test is symmetric, CMD_LEFT also matches when both Cmd keys are held.
    if ((pa == both && pb != 0) || (pb == both && pa != 0)) continue;
    return false;
  }
  // An extra Fn on one side alone is a mismatch, just like an extra modifier of another kind.
  return a.intersects(FN) == b.intersects(FN);
}

// Shown by the names the keys carry on this desktop's keyboards (Alt and
// Super, as in "Ctrl+Alt+Shift+Super+Fn"), since people read these texts.
std::string Modifiers::display_text() const {
  struct Shown {
    KindBits side;
    const char* name;
  };
  // The array order is the order in the text, whatever order the keys were pressed or parsed in.
  static constexpr Shown ORDER[] = {
      {{CTRL_LEFT, CTRL_RIGHT}, "Ctrl"},
      {{OPT_LEFT, OPT_RIGHT}, "Alt"},
      {{SHIFT_LEFT, SHIFT_RIGHT}, "Shift"},
      {{CMD_LEFT, CMD_RIGHT}, "Super"},
  };
  std::string text;
  // Puts the plus sign before every part but the first, so the empty set yields an empty string.
  auto add = [&](std::string part) {
    if (!text.empty()) text += '+';
    text += part;
  };
  for (const auto& kind : ORDER) {
    const bool left = intersects(kind.side.left);
    const bool right = intersects(kind.side.right);
    // Both bits give the bare name, one bit adds the side: CTRL with SHIFT_LEFT shows as
    // "Ctrl+ShiftLeft".
    if (left && right) add(kind.name);
    else if (left) add(std::string(kind.name) + "Left");
    else if (right) add(std::string(kind.name) + "Right");
  }
  if (intersects(FN)) add("Fn");
  return text;
}

// The flags are listed by rising bit value, so left-side names and FN come before right-side ones:
// SHIFT prints as "Modifiers(SHIFT_LEFT | SHIFT_RIGHT)". Bits outside these nine flags are not
// shown.
std::string Modifiers::debug_text() const {
  static constexpr std::pair<std::uint32_t, const char*> FLAGS[] = {
      {CMD_LEFT, "CMD_LEFT"},       {SHIFT_LEFT, "SHIFT_LEFT"}, {CTRL_LEFT, "CTRL_LEFT"},
      {OPT_LEFT, "OPT_LEFT"},       {FN, "FN"},                 {CMD_RIGHT, "CMD_RIGHT"},
      {SHIFT_RIGHT, "SHIFT_RIGHT"}, {CTRL_RIGHT, "CTRL_RIGHT"}, {OPT_RIGHT, "OPT_RIGHT"},
  };
  std::string names;
  for (const auto& [flag, name] : FLAGS) {
    if (!intersects(flag)) continue;
    if (!names.empty()) names += " | ";
    names += name;
  }
  return "Modifiers(" + (names.empty() ? std::string("0x0") : names) + ")";
}

// The comparison is exact, so the caller lower-cases and trims first; "Ctrl" or "ctrl " finds
// nothing.
std::optional<Modifiers> Modifiers::from_name(std::string_view lower_name) {
  for (const auto& entry : MODIFIER_NAMES) {
    if (entry.name == lower_name) return Modifiers(entry.bits);
  }
  return std::nullopt;
}

}  // namespace brindlow::shortcuts::backend
