#pragma once
// The listener's event callback: turns one raw input event (the key
// source's X key codes, key symbols, modifier mask and buttons) into at most
// one KeyEvent on the state's channel and says whether the event is
// swallowed. It keeps the held left/right modifier keys in the state, which
// the mask of an event cannot tell apart.
//
// Runs on the key source's thread, holding the state's lock for its whole
// duration; it does table look-ups, one scan of the blocking set and one
// non-waiting send, nothing else.

#include "shortcuts/backend/listener_state.h"
#include "os/key_source.h"

namespace brindlow::shortcuts::backend {

// True when the event is swallowed.
bool handle_raw_key_event(ListenerState& state, const os::RawKeyEvent& event);

}  // namespace brindlow::shortcuts::backend
