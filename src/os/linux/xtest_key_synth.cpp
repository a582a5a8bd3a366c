// Key synthesis through the XTEST extension. Keys sent by position go as
// the evdev scan code of that key, and X key codes are evdev codes + 8 on
// every server that uses the evdev key codes (Xorg and Xvfb), so the
// combination holds with any layout. Characters are typed through the key that carries their keysym in
// the current keymap, or through a spare key code temporarily given it.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <utility>
#include <chrono>
#include <string>
#include <vector>

#include "common/log.h"
#include "os/key_synth.h"

namespace brindlow::os {

namespace {

const logging::Logger LOG("brindlow_app_lib::os::linux::xtest_key_synth");

// The evdev scan codes (linux/input-event-codes.h) of the keys sent by
// position.
constexpr int EVDEV_KEY_C = 46;
constexpr int EVDEV_KEY_V = 47;

struct SynthDisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// A character on a freshly mapped spare key is held back this long, so that
// clients have read the keymap change before its key event arrives; the
// spares are unmapped only after the longer wait.
constexpr auto REMAP_SETTLE = std::chrono::milliseconds(5);
constexpr auto RELEASE_SETTLE = std::chrono::milliseconds(100);

class XTestKeySynth final : public KeySynth {
 public:
  XTestKeySynth(std::unique_ptr<Display, SynthDisplayCloser> display, std::shared_ptr<Clock> clock)
      : display_(std::move(display)), clock_(std::move(clock)) {
    XDisplayKeycodes(display_.get(), &min_keycode_, &max_keycode_);
  }

  ~XTestKeySynth() override {
    for (const auto& entry : bound_) set_spare(entry.second, NoSymbol);
  }

  Result<void> key(NamedKey key, KeyDirection direction) override {
    KeySym sym = NoSymbol;
    switch (key) {
      // Meta is the key beside the space bar that this desktop's keyboards
      // label Super.
      case NamedKey::Meta: sym = XK_Super_L; break;
      case NamedKey::Shift: sym = XK_Shift_L; break;
      case NamedKey::Control: sym = XK_Control_L; break;
      case NamedKey::Return: sym = XK_Return; break;
      case NamedKey::Insert: sym = XK_Insert; break;
    }
    KeyCode code = XKeysymToKeycode(display_.get(), sym);
    if (code == 0) return err("no key code carries " + std::string(named_key_text(key)) + " in the current keymap");
    return send(code, direction);
  }

  Result<void> at_position(KeyPosition key, KeyDirection direction) override {
    int code = (key == KeyPosition::C ? EVDEV_KEY_C : EVDEV_KEY_V) + 8;
    if (code < min_keycode_ || code > max_keycode_) {
      return err("key code " + std::to_string(code) + " is outside the display's range");
    }
    return send(static_cast<KeyCode>(code), direction);
  }

  Result<void> text(std::string_view utf8) override {
    std::vector<char32_t> chars;
    for (std::size_t i = 0; i < utf8.size();) {
      char32_t cp = 0;
      if (!decode(utf8, i, cp)) return err("text is not valid UTF-8");
      chars.push_back(cp);
    }
    Result<void> typed = ok();
    for (char32_t cp : chars) {
      typed = type_char(cp);
      if (typed.is_err()) break;
    }
    release_spares();
    return typed;
  }

 private:
  static bool decode(std::string_view s, std::size_t& i, char32_t& cp) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 4;
    if (n == 4 || i + n >= s.size()) return false;
    cp = n == 0 ? b : (b & (0x3F >> n));
    for (std::size_t k = 1; k <= n; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c >> 6) != 2) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    i += n + 1;
    return true;
  }

  Result<void> send(KeyCode code, KeyDirection direction) {
    Display* d = display_.get();
    bool sent = true;
    if (direction != KeyDirection::Release) sent = XTestFakeKeyEvent(d, code, True, CurrentTime) && sent;
    if (direction != KeyDirection::Press) sent = XTestFakeKeyEvent(d, code, False, CurrentTime) && sent;
    // A held key only goes out: the server takes one connection's events in
    // order, so the next key's round trip covers it, and a combination
    // costs the person one round trip instead of one a key.
    if (direction == KeyDirection::Press) {
      XFlush(d);
    } else {
      XSync(d, False);
    }
    if (!sent) return err("the display refused the synthetic key event");
    return ok();
  }

  Result<void> type_char(char32_t cp) {
    KeySym sym;
    if (cp == U'\n' || cp == U'\r') {
      sym = XK_Return;
    } else if (cp == U'\t') {
      sym = XK_Tab;
    } else if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) {
      sym = cp;  // Latin-1 keysyms equal their code points
    } else {
      sym = 0x01000000 | cp;
    }
    Display* d = display_.get();
    for (const auto& [bound_sym, code] : bound_) {
      if (bound_sym == sym) return send(code, KeyDirection::Click);
    }
    KeyCode code = XKeysymToKeycode(d, sym);
    if (code != 0) {
      if (XkbKeycodeToKeysym(d, code, 0, 0) == sym) return send(code, KeyDirection::Click);
      if (XkbKeycodeToKeysym(d, code, 0, 1) == sym) {
        KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
        BRINDLOW_TRY(send(shift, KeyDirection::Press));
        auto clicked = send(code, KeyDirection::Click);
        auto released = send(shift, KeyDirection::Release);
        BRINDLOW_TRY(clicked);
        return released;
      }
    }
    if (spares_.empty()) BRINDLOW_TRY(find_spares());
    // Each character outside the keymap gets a spare key of its own for the
    // whole text: an application that reads its events late still finds
    // every keysym in place. Only when the spares run out are they recycled.
    if (bound_.size() == spares_.size()) release_spares();
    code = spares_[bound_.size()];
    set_spare(code, sym);
    bound_.emplace_back(sym, code);
    clock_->sleep_for(REMAP_SETTLE);
    return send(code, KeyDirection::Click);
  }

  Result<void> find_spares() {
    Display* d = display_.get();
    int per_code = 0;
    int count = max_keycode_ - min_keycode_ + 1;
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(min_keycode_), count, &per_code);
    if (!map) return err("the keymap cannot be read");
    for (int code = max_keycode_; code >= min_keycode_; --code) {
      bool empty = true;
      for (int k = 0; k < per_code; ++k) {
        if (map[(code - min_keycode_) * per_code + k] != NoSymbol) {
          empty = false;
          break;
        }
      }
      if (empty) spares_.push_back(static_cast<KeyCode>(code));
    }
    XFree(map);
    if (spares_.empty()) return err("no spare key code to type a character outside the keymap");
    return ok();
  }

  // Gives the spare keys back their empty mapping once the applications
  // have had time to read the last of their events.
  void release_spares() {
    if (bound_.empty()) return;
    XSync(display_.get(), False);
    clock_->sleep_for(RELEASE_SETTLE);
    for (const auto& entry : bound_) set_spare(entry.second, NoSymbol);
    bound_.clear();
  }

  void set_spare(KeyCode code, KeySym sym) {
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(display_.get(), code, 2, syms, 1);
    XSync(display_.get(), False);
  }

  std::unique_ptr<Display, SynthDisplayCloser> display_;
  std::shared_ptr<Clock> clock_;
  int min_keycode_ = 8;
  int max_keycode_ = 255;
  std::vector<KeyCode> spares_;
  std::vector<std::pair<KeySym, KeyCode>> bound_;
};

bool has_extension(Display* d, const char* name) {
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(d, name, &opcode, &event, &error);
}

}  // namespace

KeySynthFactory make_system_key_synth_factory(std::shared_ptr<Clock> clock) {
  return [clock]() -> Result<std::unique_ptr<KeySynth>> {
    std::unique_ptr<Display, SynthDisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) return err("cannot open the X display (DISPLAY is unset or unreachable)");
    // Synthesis is "trusted" here when the display lets a client both
    // observe (RECORD) and synthesise (XTEST) input.
    for (const char* ext : {"XTEST", "RECORD"}) {
      if (!has_extension(display.get(), ext)) {
        return err(std::string("the display lacks the ") + ext + " extension");
      }
    }
    LOG.debug("XTest key synthesis ready on {}", DisplayString(display.get()));
    return std::unique_ptr<KeySynth>(std::make_unique<XTestKeySynth>(std::move(display), clock));
  };
}

}  // namespace brindlow::os
