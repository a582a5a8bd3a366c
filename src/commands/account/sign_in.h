#pragma once
// The browser sign-in's flow: the one-time state handed to the front end
// when a sign-in starts, and the check a callback's state must pass (same
// state, under 300 s old on the monotonic clock, used once). Neither the
// state nor a token is ever logged.
//
// Thread-safety: the pending flow has its own mutex, held for the whole
// check so that two callbacks racing for one flow cannot both pass.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/result.h"
#include "shell/shell.h"

namespace brindlow::commands::account {

inline constexpr std::size_t AUTH_STATE_LENGTH = 48;
inline constexpr std::chrono::seconds AUTH_FLOW_LIFETIME{300};

struct PendingAuthFlow {
  std::string state;
  Clock::SteadyTime created_at;
};

// Registered with the shell (fresh per test).
struct BrowserAuthState {
  std::mutex mutex;
  std::optional<PendingAuthFlow> PENDING_AUTH_FLOW;
  std::shared_ptr<Clock> clock = Clock::real();
  // Uniform 32-bit values from the kernel's secure generator; a failure
  // leaves no state to hand out.
  std::function<Result<std::uint32_t>()> random_u32;
};

BrowserAuthState& browser_auth_state(const shell::AppHandle& app);

// 48 characters of A-Z a-z 0-9, each by rejection sampling: values of
// 62 * 2^26 and above are drawn again, the rest shifted right by 26.
Result<std::string> create_browser_auth_state(const std::function<Result<std::uint32_t>()>& random_u32);
// The system's generator (getrandom).
Result<std::uint32_t> system_random_u32();

// Arms a new flow, replacing an older one. Error: "Failed to record auth
// flow start" when no state can be drawn.
Result<std::string> start_browser_auth(const shell::AppHandle& app);
// Whether a callback carrying `state` may be accepted; always uses the
// pending flow up.
bool consume_pending_auth_flow(const shell::AppHandle& app, std::string_view state);

}  // namespace brindlow::commands::account
