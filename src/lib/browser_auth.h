#pragma once
// Browser sign-in: the one-time state handed to the front end, the check of
// the callback URL against the pending flow (same state, under 300 s old on
// the monotonic clock, used once) and the hand-over of the accepted token to
// the main window. The commands that start a flow and keep the account's
// credentials are declared in commands/account.
//
// Neither the state nor the token is ever logged.
//
// Thread-safety: the pending flow has its own mutex, held for the whole
// check so that two callbacks racing for one flow cannot both pass; the
// kept token lives in LaunchState under its own mutex; no code holds both.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "common/result.h"
#include "shell/shell.h"

namespace brindlow::lib {

inline constexpr std::size_t AUTH_STATE_LENGTH = 48;
inline constexpr std::chrono::seconds AUTH_FLOW_LIFETIME{300};
inline constexpr const char* AUTH_CALLBACK_HOST = "auth-callback";
inline constexpr const char* DEEP_LINK_SCHEME = "brindlow";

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

// What the callback handling reads of a URL.
struct ParsedUrl {
  std::string scheme;  // lower case
  std::string host;    // as written
  std::string query;   // without "?", before any "#"
};
std::optional<ParsedUrl> parse_url(std::string_view text);
// application/x-www-form-urlencoded pairs: "&"-separated, empty segments
// skipped, split at the first "=", "+" as space, percent escapes decoded,
// invalid UTF-8 replaced by U+FFFD.
std::vector<std::pair<std::string, std::string>> decode_form_pairs(std::string_view query);

// How a callback's query names its token and state: the first pair of each
// key (the deep-link plug-in's URLs), or the last pair with a value (a
// second launch's argument).
enum class AuthCallbackParameters { FirstOfEach, LastNonEmpty };
enum class AuthCallbackOutcome { NotACallback, Incomplete, Refused, Accepted };

// One callback URL, however it reached the process: anything but a
// "brindlow://auth-callback" URL with both a token and a state is left
// alone; otherwise the pending flow is checked (and used up), a refusal is
// logged, and an accepted token goes to the main window as "deep-link-auth"
// and is kept until the front end is ready, after `accepted_message` is
// logged. Showing the window is the caller's choice.
AuthCallbackOutcome handle_auth_callback(const shell::AppHandle& app, std::string_view url,
                                         AuthCallbackParameters rule, std::string_view accepted_message);

// The deep-link plug-in's URLs: the first "brindlow://auth-callback" URL
// carrying both "token" and "state" (first of each) is checked and ends the
// handling. An accepted token goes to the main window as "deep-link-auth"
// and is kept until the front end is ready; a refused one shows the window.
void handle_deep_link_urls(const shell::AppHandle& app, const std::vector<std::string>& urls);
// The front end finished with a token: the main window comes forward.
void on_desktop_auth_ready(const shell::AppHandle& app);
// Keeps `token` for the next readiness report, replacing an older one.
void keep_pending_deep_link_token(const shell::AppHandle& app, const std::string& token);

}  // namespace brindlow::lib
