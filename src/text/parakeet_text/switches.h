#pragma once
// The environment switches of the recogniser clean-up rules. Each is read
// afresh on every call of the rule it guards, so a change takes effect on the
// next dictation without a restart.

namespace brindlow::text::parakeet_text {

// True when `variable` is set, holds valid UTF-8 and, trimmed and ASCII
// lower-cased, is "1", "on", "yes" or "true".
bool environment_switch_on(const char* variable);

}  // namespace brindlow::text::parakeet_text
