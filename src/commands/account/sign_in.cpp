/*
 * Issues the one-time state of a browser sign-in and later decides whether a callback's state
 * matches it. start_browser_auth stores the state with its start time; consume_pending_auth_flow
 * takes it out again and checks its age, then its text. Both lock the mutex of the one object that
 * browser_auth_state finds or registers, so at most one flow is pending at a time.
 */
#include "commands/account/sign_in.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

#include "common/log.h"
#include "common/os_error.h"

namespace brindlow::commands::account {
namespace {

const logging::Logger LOG("brindlow_app_lib");

constexpr std::string_view STATE_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A 32-bit value shifted right by 26 gives 0 to 63, but the alphabet has 62 characters. Below this
// limit the index is 0 to 61, each from exactly 2^26 values: 4,160,749,567 gives 61, the character
// 9.
constexpr std::uint64_t STATE_REJECTION_LIMIT = 62ull << 26;  // 4,160,749,568

}  // namespace

BrowserAuthState& browser_auth_state(const shell::AppHandle& app) {
  if (auto state = app.try_state<BrowserAuthState>()) return *state;
  app.manage(std::make_shared<BrowserAuthState>());
  return *app.try_state<BrowserAuthState>();
}

Result<std::uint32_t> system_random_u32() {
  std::uint32_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t got = 0;
  // getrandom may be interrupted by a signal or deliver fewer bytes than asked, so the loop goes
  // on from `got` until all four are filled.
  while (got < sizeof value) {
    ssize_t n = ::getrandom(bytes + got, sizeof value - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return err("getrandom failed: " + os_error_message(errno));
    got += static_cast<std::size_t>(n);
  }
  return value;
}

Result<std::string> create_browser_auth_state(const std::function<Result<std::uint32_t>()>& random_u32) {
  std::string state;
  state.reserve(AUTH_STATE_LENGTH);
  while (state.size() < AUTH_STATE_LENGTH) {
    auto value = random_u32();
    if (value.is_err()) return std::move(value).take_error();
    if (*value >= STATE_REJECTION_LIMIT) continue;
    state.push_back(STATE_ALPHABET[*value >> 26]);
  }
  return state;
}

Result<std::string> start_browser_auth(const shell::AppHandle& app) {
  BrowserAuthState& auth = browser_auth_state(app);
  std::lock_guard lock(auth.mutex);
  auto state = create_browser_auth_state(auth.random_u32 ? auth.random_u32 : system_random_u32);
  // Returns before the assignment below, so a failed draw leaves an older pending flow in place.
  if (state.is_err()) return err("Failed to record auth flow start");
  auth.PENDING_AUTH_FLOW = PendingAuthFlow{*state, auth.clock->now()};
  return std::move(state).value();
}

bool consume_pending_auth_flow(const shell::AppHandle& app, std::string_view state) {
  BrowserAuthState& auth = browser_auth_state(app);
  std::lock_guard lock(auth.mutex);
  std::optional<PendingAuthFlow> flow;
  // Emptied before the checks, so a late or mismatched callback uses the flow up too.
  flow.swap(auth.PENDING_AUTH_FLOW);
  if (!flow) {
    LOG.warn("[auth] deep-link callback received but no pending auth flow found");
    return false;
  }
  auto age = auth.clock->now() - flow->created_at;
  if (age < Clock::SteadyTime::duration::zero()) age = Clock::SteadyTime::duration::zero();
  // The cast drops the fraction: 299.9 s counts as 299 and passes, 300.0 s is refused.
  if (std::chrono::duration_cast<std::chrono::seconds>(age).count() > 299) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", std::chrono::duration<double>(age).count());
    LOG.warn("[auth] deep-link auth flow expired after {}s (limit=300s) — possible replay or delayed callback", seconds);
    return false;
  }
  if (state != flow->state) {
    // The states are one-time secrets: their values stay out of the log.
    LOG.warn("[auth] deep-link state mismatch — possible CSRF attempt (expected {} characters, got {})",
             flow->state.size(), state.size());
    return false;
  }
  return true;
}

}  // namespace brindlow::commands::account
