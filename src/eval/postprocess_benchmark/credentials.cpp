/*
 * Builds the benchmark's settings from defaults and environment overrides, and finds the key or
 * token for the selected provider. Ordinary providers go through a chain of sources in which a
 * blank value falls through to the next one. The cloud provider goes through the stored session
 * instead: it is parsed, refreshed over the network when possible, and the new sign-in is written
 * back to the secret store before its token is used. Requests made here pass through one sender
 * that checks the address first, and parse errors are stripped of quoted values before they can
 * reach a message.
 */
#include "eval/postprocess_benchmark/credentials.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "common/http/client.h"
#include "common/json/record.h"
#include "common/log.h"
#include "common/unicode.h"
#include "security/secret_store.h"
#include "settings/defaults.h"

namespace brindlow::eval::postprocess_benchmark {
namespace {

const logging::Logger LOG("brindlow_app_lib::eval::postprocess_benchmark::credentials");

constexpr std::string_view ENV_FILE_KEY = "VITE_AUTH_API_URL";
constexpr const char* NO_CLOUD_TOKEN = "No Brindlow Cloud auth token found in keyring for benchmark run";

bool is_blank(std::string_view text) { return unicode::trim_white_space(text).empty(); }

std::string_view without_trailing(std::string_view text, char c) {
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

std::string_view without_surrounding(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  return without_trailing(text, c);
}

// Drops every double-quoted part of a reader message (with the blank before
// it): "invalid type: string \"abc\", expected ..." names the token when a
// session was stored as a bare string.
std::string without_quoted_values(std::string_view message) {
  // Copies the message while skipping quoted parts: `invalid type: string "abc", expected` becomes
  // `invalid type: string, expected`. An opening quote without a closing one drops the rest of the
  // message, so a cut-off value does not leak either.
  std::string out;
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (message[i] != '"') {
      out += message[i];
      continue;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    for (++i; i < message.size() && message[i] != '"'; ++i) {
      // Steps over the escaped character, so that \" inside a value does not count as its end and
      // let the remainder through.
      if (message[i] == '\\') ++i;
    }
  }
  return out;
}

std::optional<std::string> checked_account_url(std::string_view url) {
  if (is_allowed_eval_base_url(url)) return std::string(url);
  LOG.warn("[eval] account service URL ignored: it must use https:// or point to localhost/127.0.0.1");
  return std::nullopt;
}

std::optional<std::string> auth_url_from_env(const EvalContext& context, std::string_view name) {
  std::optional<std::string> raw = context.env(name);
  if (!raw || !unicode::is_valid_utf8(*raw)) return std::nullopt;
  // White space goes before the slashes, since a trailing blank would otherwise shield them:
  // "svc// " becomes "svc". The view points into raw, hence the copy on return.
  const std::string_view value = without_trailing(unicode::trim_white_space(*raw), '/');
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> auth_url_from_env_file(const EvalContext& context) {
  std::ifstream file(context.resolve("../.env"), std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) return std::nullopt;
  const std::string text = content.str();
  if (!unicode::is_valid_utf8(text)) return std::nullopt;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line has no line feed; its end is set to the text's size, so start becomes size + 1
    // and the loop condition ends the scan.
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    line = unicode::trim_white_space(line);
    if (line.empty() || line.front() == '#') continue;
    // A line without "=" holds no setting; later lines may still hold the URL.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (unicode::trim_white_space(line.substr(0, equals)) != ENV_FILE_KEY) continue;
    std::string_view value = unicode::trim_white_space(line.substr(equals + 1));
    // The order counts: double quotes come off first, then single ones, and the slashes last
    // because they sit inside the quotes. The value "'svc/'" turns into 'svc/', then svc/, then
    // svc.
    value = without_surrounding(value, '"');
    value = without_surrounding(value, '\'');
    value = without_trailing(value, '/');
    // An empty value does not end the search; a later line with the same key can still supply the
    // URL.
    if (!value.empty()) return std::string(value);
    if (last) break;
  }
  return std::nullopt;
}

std::string no_api_key_message(std::string_view provider_id) {
  return "No API key available for provider '" + std::string(provider_id) +
         "'. Set BRINDLOW_BENCH_API_KEY or configure the provider in Brindlow.";
}

Result<std::string> resolve_provider_key(const EvalContext& context, const settings::AppSettings& settings,
                                         std::string_view provider_id) {
  if (auto key = usable_env(context, "BRINDLOW_BENCH_API_KEY")) return std::move(*key);
  auto entry = settings.post_process_api_keys.find(std::string(provider_id));
  // A blank entry in the map counts as no key, so the secret store is still asked.
  if (entry != settings.post_process_api_keys.end() && !is_blank(entry->second)) return entry->second;
  auto stored = read_secret(context, security::post_process_api_key_account(provider_id));
  // A store that fails is reported as such, and not as a missing key, which would send the user to
  // configure something already configured.
  if (stored.is_err()) return std::move(stored).take_error();
  if (!stored.value() || is_blank(*stored.value())) return err(no_api_key_message(provider_id));
  return std::move(*stored.value());
}

// The stored sign-in: a token, or why none could be had.
struct SignInAttempt {
  // Set on success, with reason left empty; otherwise empty, with reason saying which step stopped
  // the attempt.
  std::optional<std::string> token;
  std::string reason;
};

// Tries the refreshed token, then the session's own token, then the separate token account.
// Without a refresh token or an account service URL the refresh is skipped. A store failure or an
// unreadable session ends the attempt at once with a reason, and resolve_cloud_token decides what
// to do about it.
SignInAttempt try_stored_sign_in(const EvalContext& context) {
  auto session_text = read_secret(context, security::AUTH_SESSION_ACCOUNT);
  if (session_text.is_err()) return {std::nullopt, session_text.error()};
  if (session_text.value()) {
    auto session = parse_stored_cloud_session(*session_text.value());
    if (session.is_err()) return {std::nullopt, "Failed to parse stored cloud auth session: " + session.error()};
    const StoredCloudSession& stored = session.value();
    if (stored.refresh_token && !is_blank(*stored.refresh_token)) {
      if (auto base_url = load_auth_api_base_url(context)) {
        auto refreshed = refresh_cloud_session(context, *base_url, unicode::trim_white_space(*stored.refresh_token));
        if (refreshed.is_ok()) {
          const StoredCloudSession& fresh = refreshed.value();
          // The token account is written before the session. If the session write then fails, the
          // attempt ends without a token, but the read that follows in resolve_cloud_token can
          // pick up the new token from this account.
          auto wrote_token = write_secret(context, security::AUTH_TOKEN_ACCOUNT, fresh.token);
          if (wrote_token.is_err()) return {std::nullopt, wrote_token.error()};
          auto wrote_session =
              write_secret(context, security::AUTH_SESSION_ACCOUNT, serialize_stored_cloud_session(fresh));
          if (wrote_session.is_err()) return {std::nullopt, wrote_session.error()};
          return {fresh.token, {}};
        }
        // A failed refresh leaves the stored sign-in as it was; its token
        // may still be valid.
        LOG.info("[eval] account sign-in refresh failed; using the stored sign-in");
      }
    }
    if (!is_blank(stored.token)) return {stored.token, {}};
  }
  auto token = read_secret(context, security::AUTH_TOKEN_ACCOUNT);
  if (token.is_err()) return {std::nullopt, token.error()};
  if (token.value()) return {std::move(*token.value()), {}};
  return {std::nullopt, NO_CLOUD_TOKEN};
}

Result<std::string> resolve_cloud_token(const EvalContext& context) {
  SignInAttempt attempt = try_stored_sign_in(context);
  if (attempt.token) return std::move(*attempt.token);
  // Reached after any failed attempt, for instance when the session text could not be parsed: the
  // separate token account may still hold a usable token. Only when it holds none is the attempt's
  // reason put into the error.
  auto token = read_secret(context, security::AUTH_TOKEN_ACCOUNT);
  if (token.is_err()) return std::move(token).take_error();
  if (token.value()) return std::move(*token.value());
  return err(std::string(NO_CLOUD_TOKEN) + " (" + attempt.reason + ")");
}

}  // namespace

const json::Record<StoredCloudSession>& StoredCloudSession::json_record() {
  // Built once, on the first call, and shared by reading and writing; the order of the entries is
  // the order of the written keys.
  static const json::Record<StoredCloudSession> RECORD("StoredCloudSession", {
      json::required("token", &StoredCloudSession::token),
      json::optional("refresh_token", &StoredCloudSession::refresh_token),
  });
  return RECORD;
}

Result<StoredCloudSession> parse_stored_cloud_session(std::string_view text) {
  auto parsed = json::from_text<StoredCloudSession>(text);
  // Both the stored session and the account service's reply are parsed here, so neither can put a
  // token into an error through a quoted value.
  if (parsed.is_err()) return err(without_quoted_values(parsed.error()));
  return parsed;
}

std::string serialize_stored_cloud_session(const StoredCloudSession& session) { return json::to_compact(session); }

bool is_allowed_eval_base_url(std::string_view url) {
  static constexpr std::string_view HTTPS = "https://";
  if (url.substr(0, HTTPS.size()) == HTTPS) {
    // user-info would hand the host part of the URL to someone else's reading.
    const std::string_view rest = url.substr(HTTPS.size());
    // Only the part before the first "/", "?" or "#" is searched for "@": user@host/x is refused,
    // while host/@x passes because its "@" belongs to the path. With none of the three present,
    // find_first_of gives npos and the whole rest is searched.
    return rest.substr(0, rest.find_first_of("/?#")).find('@') == std::string_view::npos;
  }
  return http::is_https_or_local_http_url(url);
}

Result<llm::ProviderReply> send_eval_request(http::Request request) {
  if (!is_allowed_eval_base_url(request.url)) {
    const std::string shown = request.url.substr(0, request.url.find_first_of("?#"));
    return err(shown + " is not an allowed address: it must use https:// or point to localhost/127.0.0.1");
  }
  // A redirect could carry a key or a refresh token to a host nobody checked.
  request.follow_redirects = false;
  return llm::send_bounded(request);
}

std::optional<std::string> usable_env(const EvalContext& context, std::string_view name) {
  std::optional<std::string> value = context.env(name);
  if (!value || !unicode::is_valid_utf8(*value) || is_blank(*value)) return std::nullopt;
  return value;
}

Result<settings::PostProcessProvider> active_benchmark_provider(const settings::AppSettings& settings) {
  for (const auto& provider : settings.post_process_providers) {
    if (provider.id == settings.post_process_provider_id) return provider;
  }
  return err("No active post-process provider configured");
}

Result<settings::AppSettings> load_benchmark_settings(const EvalContext& context) {
  settings::AppSettings settings = settings::get_default_settings();
  // The provider id has to be applied first: the model override is stored under it and the base
  // URL override changes the provider it selects. An unknown id alone passes here and is reported
  // by active_benchmark_provider.
  if (auto id = usable_env(context, "BRINDLOW_BENCH_PROVIDER_ID")) settings.post_process_provider_id = *id;
  if (auto model = usable_env(context, "BRINDLOW_BENCH_MODEL"))
    settings.post_process_models[settings.post_process_provider_id] = *model;
  if (auto base_url = usable_env(context, "BRINDLOW_BENCH_BASE_URL")) {
    auto provider = std::find_if(settings.post_process_providers.begin(), settings.post_process_providers.end(),
                                 [&](const auto& p) { return p.id == settings.post_process_provider_id; });
    if (provider == settings.post_process_providers.end())
      return err("Unknown provider '" + settings.post_process_provider_id + "' for benchmark");
    // The key of the provider travels to this URL.
    if (!is_allowed_eval_base_url(*base_url))
      return err("BRINDLOW_BENCH_BASE_URL must use https:// or point to localhost/127.0.0.1");
    provider->base_url = *base_url;
  }
  // usable_env is not used because unset and blank differ here: unset or invalid UTF-8 gives the
  // benchmark's default language, blank keeps the language of the default settings, and other text
  // replaces it.
  std::optional<std::string> language = context.env("BRINDLOW_BENCH_LANGUAGE");
  if (!language || !unicode::is_valid_utf8(*language)) {
    settings.selected_language = std::string(DEFAULT_BENCHMARK_LANGUAGE);
  } else if (!is_blank(*language)) {
    settings.selected_language = *language;
  }
  return settings;
}

std::optional<std::string> load_auth_api_base_url(const EvalContext& context) {
  for (std::string_view name : {"BRINDLOW_AUTH_API_URL", "VITE_AUTH_API_URL"}) {
    // The first name with a non-empty value decides. If its URL is refused, the search ends with
    // nothing rather than going on to the next name or the file.
    if (auto url = auth_url_from_env(context, name)) return checked_account_url(*url);
  }
  if (auto url = auth_url_from_env_file(context)) return checked_account_url(*url);
  return std::nullopt;
}

Result<std::string> resolve_api_key(const EvalContext& context, const settings::AppSettings& settings,
                                    std::string_view provider_id) {
  // The cloud provider takes its token from the sign-in alone; BRINDLOW_BENCH_API_KEY has no
  // effect on it.
  if (provider_id == CLOUD_PROVIDER_ID) return resolve_cloud_token(context);
  return resolve_provider_key(context, settings, provider_id);
}

Result<StoredCloudSession> refresh_cloud_session(const EvalContext& context, std::string_view base_url,
                                                 std::string_view refresh_token) {
  http::Request request;
  request.method = "POST";
  request.url = std::string(without_trailing(base_url, '/')) + std::string(AUTH_REFRESH_PATH);
  request.headers.push_back({"Content-Type", "application/json"});
  // dump escapes the token for JSON but throws if it is not valid UTF-8; tokens from the secret
  // store meet this, as read_secret drops other data.
  request.body = nlohmann::json{{"refresh_token", std::string(refresh_token)}}.dump();
  request.timeout = context.auth_refresh_timeout;
  auto response = send_eval_request(std::move(request));
  if (response.is_err()) return err("Auth refresh request failed: " + response.error());
  const llm::ProviderReply& reply = response.value();
  if (!reply.success()) {
    // The service may echo the request, so the refresh token is handed over as a value to redact
    // from the excerpt.
    return err("Auth refresh request failed with status " + http::status_text(reply.status) + ": " +
               llm::redacted_excerpt(reply.body, llm::Redaction{{}, {refresh_token}}));
  }
  auto session = parse_stored_cloud_session(reply.body);
  if (session.is_err()) return err("Failed to parse auth refresh response: " + session.error());
  if (is_blank(session.value().token)) return err("Failed to parse auth refresh response: the token is blank");
  return session;
}

}  // namespace brindlow::eval::postprocess_benchmark
