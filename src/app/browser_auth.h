#pragma once
// Browser sign-in's finish, as the process receives it: the callback URL
// (from the deep-link plug-in or a second launch) checked against the
// pending flow of commands/account/sign_in.h, and the hand-over of the
// accepted token to the main window.
//
// Neither the state nor the token is ever logged.
//
// Thread-safety: the kept token lives in LaunchState under its own mutex;
// the pending flow's mutex is never held with it.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/shell.h"

namespace brindlow::app {

inline constexpr const char* AUTH_CALLBACK_HOST = "auth-callback";
inline constexpr const char* DEEP_LINK_SCHEME = "brindlow";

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

}  // namespace brindlow::app
