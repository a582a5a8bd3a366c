/*
 * Turns sign-in links opened on the desktop into a token for the frontend. handle_deep_link_urls
 * passes each link to handle_auth_callback, which splits it with parse_url, decodes the query and
 * checks the state value against the pending sign-in flow. An accepted token is emitted to the
 * main window and, if the frontend may have missed it, also kept in the launch state.
 */
#include "app/browser_auth.h"

#include "commands/account/sign_in.h"
#include "common/log.h"
#include "startup/launch_state.h"
#include "app/main_window.h"

namespace brindlow::app {

namespace {

const logging::Logger LOG("brindlow_app_lib");

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence at `at`, or 0.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // The bounds rule out byte patterns that look complete but are not valid: leads C0 and C1 and
  // low second bytes after E0 or F0 would be overlong forms, ED above 9F would give surrogates,
  // and F4 above 8F would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t length = utf8_sequence_length(bytes, at);
    // Each rejected byte gets its own replacement character and the scan resumes at the next byte,
    // so a cut-off E2 82 becomes two of them.
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++at;
    } else {
      out.append(bytes.substr(at, length));
      at += length;
    }
  }
  return out;
}

// Gathers raw bytes first and checks UTF-8 at the end, because one character may be spread over
// several escapes, as in %C3%A9. An escaped plus survives: a%2Bb+c becomes "a+b c".
std::string form_decode(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      bytes.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(c);
    }
  }
  return utf8_lossy(bytes);
}

void emit_token_or_keep(const shell::AppHandle& app, const std::string& token) {
  startup::LaunchState& launch = startup::launch_state(app);
  auto emitted = app.emit_to(MAIN_WINDOW_LABEL, "deep-link-auth", shell::Json(token));
  // A successful emission is not enough before the frontend reports ready, so the token is then
  // kept as well.
  if (emitted.is_err() || !launch.FRONTEND_UI_READY.load()) keep_pending_deep_link_token(app, token);
}

}  // namespace

// Returns the scheme in lower case but the host as written, so the later host comparison is
// case-sensitive. The path is dropped.
std::optional<ParsedUrl> parse_url(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  ParsedUrl url;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool allowed = alpha || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!allowed) return std::nullopt;
    url.scheme.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  }
  std::string_view rest = text.substr(colon + 1);
  // The fragment goes first, so a question mark inside it is not taken for the start of the query.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  if (rest.rfind("//", 0) == 0) {
    rest.remove_prefix(2);
    auto end = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    // User info is removed before the port, so a colon within it is not mistaken for the port
    // separator: u:p@Host:80 gives Host.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (auto port = authority.rfind(':'); port != std::string_view::npos) authority = authority.substr(0, port);
    url.host = std::string(authority);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) url.query = std::string(rest.substr(question + 1));
  return url;
}

std::vector<std::pair<std::string, std::string>> decode_form_pairs(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  while (start <= query.size()) {
    auto end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view segment = query.substr(start, end - start);
    if (!segment.empty()) {
      auto equals = segment.find('=');
      // Without an equals sign the whole segment is the key and the value is empty, so a=1&&b
      // gives (a, 1) and (b, empty), the empty segment being skipped.
      std::string_view key = segment.substr(0, equals);
      std::string_view value = equals == std::string_view::npos ? std::string_view() : segment.substr(equals + 1);
      pairs.emplace_back(form_decode(key), form_decode(value));
    }
    start = end + 1;
  }
  return pairs;
}

void keep_pending_deep_link_token(const shell::AppHandle& app, const std::string& token) {
  startup::LaunchState& launch = startup::launch_state(app);
  std::lock_guard lock(launch.pending_token_mutex);
  // There is a single slot, so a newer token replaces one still waiting.
  launch.PENDING_DEEP_LINK_TOKEN = token;
}

AuthCallbackOutcome handle_auth_callback(const shell::AppHandle& app, std::string_view text,
                                         AuthCallbackParameters rule, std::string_view accepted_message) {
  auto url = parse_url(text);
  if (!url || url->scheme != DEEP_LINK_SCHEME || url->host != AUTH_CALLBACK_HOST) return AuthCallbackOutcome::NotACallback;
  std::optional<std::string> token;
  std::optional<std::string> state;
  for (auto& [key, value] : decode_form_pairs(url->query)) {
    // For token=a&token=b&token= the first rule yields a, the other b, as it takes the last value
    // that is not empty. The first rule does accept an empty value.
    if (rule == AuthCallbackParameters::FirstOfEach) {
      if (key == "token" && !token) token = value;
      if (key == "state" && !state) state = value;
    } else if (!value.empty()) {
      if (key == "token") token = value;
      if (key == "state") state = value;
    }
  }
  // Checked before the pending flow is consulted, so an incomplete link does not touch it.
  if (!token || !state) return AuthCallbackOutcome::Incomplete;
  if (!commands::account::consume_pending_auth_flow(app, *state)) {
    LOG.warn("Deep link auth rejected: no active login flow or state mismatch (possible CSRF attempt)");
    return AuthCallbackOutcome::Refused;
  }
  LOG.info("{}", accepted_message);
  emit_token_or_keep(app, *token);
  return AuthCallbackOutcome::Accepted;
}

// Links that are not complete callbacks are passed over; the first one accepted or refused ends
// the loop, and later links are not looked at.
void handle_deep_link_urls(const shell::AppHandle& app, const std::vector<std::string>& urls) {
  for (const auto& text : urls) {
    switch (handle_auth_callback(app, text, AuthCallbackParameters::FirstOfEach,
                                 "Deep link auth received; forwarding token before showing app")) {
      case AuthCallbackOutcome::NotACallback:
      case AuthCallbackOutcome::Incomplete: continue;
      case AuthCallbackOutcome::Refused: show_main_window(app); return;
      // The window is not shown here; on_desktop_auth_ready does that once the frontend has
      // finished signing in.
      case AuthCallbackOutcome::Accepted: return;
    }
  }
}

void on_desktop_auth_ready(const shell::AppHandle& app) {
  LOG.info("Frontend completed desktop auth; showing main window");
  show_main_window(app);
}

}  // namespace brindlow::app
