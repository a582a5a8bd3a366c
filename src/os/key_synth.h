#pragma once
// Synthetic keyboard input: the keys paste and command mode press, and text
// typed as Unicode key events.
//
// Keys are named by what they mean (`NamedKey`) or by where they sit
// (`KeyPosition`): the key at the place of V on a US keyboard, whatever the
// layout prints on it, so Control+V pastes under any layout. An
// implementation translates both to its own key identities.
//
// A `KeySynth` is created by its factory, which fails when the process may
// not synthesise input (on this platform: the display lacks the XTEST or
// RECORD extension). Errors are the implementation's own texts.
//
// Thread-safety: one handle is not safe for concurrent use; callers
// serialise (the input-simulator state's mutex does).

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "common/clock.h"
#include "common/result.h"

namespace brindlow::os {

enum class NamedKey : std::uint8_t { Meta, Shift, Control, Return, Insert };

// Click is a press followed by a release.
enum class KeyDirection : std::uint8_t { Press, Release, Click };

// The keys the application sends by position, named by their US labels.
enum class KeyPosition : std::uint8_t { C, V };

class KeySynth {
 public:
  virtual ~KeySynth() = default;
  virtual Result<void> key(NamedKey key, KeyDirection direction) = 0;
  virtual Result<void> at_position(KeyPosition key, KeyDirection direction) = 0;
  // Enters `utf8` as typed characters; an empty text sends nothing.
  virtual Result<void> text(std::string_view utf8) = 0;
};

using KeySynthFactory = std::function<Result<std::unique_ptr<KeySynth>>()>;

// The desktop's synthesis (XTest on the display named by DISPLAY). Each call
// of the factory opens its own display connection; `clock` paces typing.
KeySynthFactory make_system_key_synth_factory(std::shared_ptr<Clock> clock);

std::string_view named_key_text(NamedKey key);          // "Meta", "Shift", ...
std::string_view key_position_text(KeyPosition key);    // "position C", "position V"
std::string_view key_direction_text(KeyDirection dir);  // "press", "release", "click"

}  // namespace brindlow::os
