// bench-libs: brindlow_shortcuts
// The listener's event callback with 20 registered hotkeys, which sits on
// the system's input path (target: under 5 µs per event). Reference: the
// bare channel hand-off every callback ends with (one send, one receive).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "shortcuts/backend/key_event_handler.h"
#include "shortcuts/backend/hotkey.h"

namespace {

using namespace brindlow;
using namespace brindlow::shortcuts::backend;

std::shared_ptr<ListenerState> state_with_20_hotkeys() {
  auto state = std::make_shared<ListenerState>();
  state->sender = std::make_shared<Channel<KeyEvent>>();
  state->blocking = std::make_shared<BlockingSet>();
  const char* texts[] = {"ctrl+shift+1", "ctrl+shift+2", "ctrl+shift+3", "ctrl+shift+4", "ctrl+shift+5",
                         "cmd+f1",       "cmd+f2",       "cmd+f3",       "cmd+f4",       "cmd+f5",
                         "fn",           "cmd+shift",    "ctrl_left+b",  "opt_right+c",  "escape",
                         "f6",           "f7",           "cmd+mouse4",   "ctrl+alt+c",   "option+space"};
  for (const char* text : texts) state->blocking->insert(Hotkey::from_str(text).value());
  return state;
}

void BM_ReferenceChannelHandOff(benchmark::State& st) {
  Channel<KeyEvent> channel;
  const KeyEvent event{std::nullopt, Modifiers(), true, Key::A};
  for (auto _ : st) {
    channel.send(event);
    benchmark::DoNotOptimize(channel.try_recv());
  }
}
BENCHMARK(BM_ReferenceChannelHandOff);

void run_callback(benchmark::State& st, const os::RawKeyEvent& event, bool reset_modifiers) {
  auto state = state_with_20_hotkeys();
  for (auto _ : st) {
    if (reset_modifiers) state->modifiers = Modifiers();
    benchmark::DoNotOptimize(handle_raw_key_event(*state, event));
    benchmark::DoNotOptimize(state->sender->try_recv());
  }
}

// A key no hotkey names: the whole set is scanned.
void BM_CallbackUnregisteredKey(benchmark::State& st) {
  run_callback(st, {os::InputEventType::KeyDown, 38, 0x61, 0, 0}, false);
}
BENCHMARK(BM_CallbackUnregisteredKey);

// The last hotkey of the set, swallowed.
void BM_CallbackSwallowedKey(benchmark::State& st) {
  run_callback(st, {os::InputEventType::KeyDown, 65, 0x20, os::ALT_MASK, 0}, false);
}
BENCHMARK(BM_CallbackSwallowedKey);

// A modifier press (it changes the state, which is reset each time).
void BM_CallbackModifierPress(benchmark::State& st) {
  run_callback(st, {os::InputEventType::KeyDown, 64, os::keysym::ALT_L, 0, 0}, true);
}
BENCHMARK(BM_CallbackModifierPress);

}  // namespace
