#pragma once
// The settings and credentials of the evaluation tool: the built-in default
// settings with the benchmark's environment overrides (never the user's
// settings file), the API key of the provider to talk to, and for the
// product's own cloud provider the account sign-in that the desktop
// application stored, refreshed against the account service before use.
//
// Keys and tokens are opaque texts: nothing here logs them or puts them into
// an error text. They only travel to URLs that pass
// `is_allowed_eval_base_url` (https, or plain http to this machine).
//
// Everything runs on the calling thread; the refresh blocks it for at most
// the context's refresh time-out.
// Log target: "brindlow_app_lib::eval::postprocess_benchmark::credentials".

#include <optional>
#include <string>
#include <string_view>

#include "common/http/client.h"
#include "common/result.h"
#include "eval/postprocess_benchmark/eval_context.h"
#include "llm/provider_reply.h"
#include "settings/app_settings.h"

namespace brindlow::json {
template <class T>
class Record;
}

namespace brindlow::eval::postprocess_benchmark {

inline constexpr std::string_view CLOUD_PROVIDER_ID = "brindlow-cloud";
inline constexpr std::string_view AUTH_REFRESH_PATH = "/auth/refresh";
inline constexpr std::string_view DEFAULT_BENCHMARK_LANGUAGE = "fr";

// The account sign-in as the secret store keeps it under "auth.session".
struct StoredCloudSession {
  std::string token;
  std::optional<std::string> refresh_token;

  static const json::Record<StoredCloudSession>& json_record();
  bool operator==(const StoredCloudSession&) const = default;
};

// Reads the stored or received form: an object with a string "token" and an
// optional "refresh_token"; other keys are ignored; a key given twice or text
// after the value fails. The error keeps the reader's kind of failure and
// position but never a quoted value, since a session stored as a bare string
// is the token itself.
Result<StoredCloudSession> parse_stored_cloud_session(std::string_view text);
// Compact, the two keys in order, "refresh_token" null when there is none.
std::string serialize_stored_cloud_session(const StoredCloudSession& session);

// True for "https://..." and for plain http only to "localhost" or
// "127.0.0.1" (optionally with a numeric port), never with user-info.
bool is_allowed_eval_base_url(std::string_view url);

// The one way the tool's own requests go out (the language-model client
// keeps the same rules for the chat requests and the model list): a URL
// that `is_allowed_eval_base_url` refuses is not contacted ("<url> is not
// an allowed address: it must use https:// or point to
// localhost/127.0.0.1", without its query), a redirect is never followed
// (it is the answer), and the reply is read within the bounds of
// llm/provider_reply.h.
Result<llm::ProviderReply> send_eval_request(http::Request request);

// The value of an environment variable when it is set, valid UTF-8 and not
// blank; it is returned untrimmed.
std::optional<std::string> usable_env(const EvalContext& context, std::string_view name);

// The defaults with "BRINDLOW_BENCH_PROVIDER_ID", "BRINDLOW_BENCH_MODEL",
// "BRINDLOW_BENCH_BASE_URL" and "BRINDLOW_BENCH_LANGUAGE" applied. Errors:
// "Unknown provider '<id>' for benchmark" for a base URL meant for no
// provider, and a refused base URL (before any secret is read).
Result<settings::AppSettings> load_benchmark_settings(const EvalContext& context);

// The provider whose id the settings select, copied; "No active
// post-process provider configured" when none has it.
Result<settings::PostProcessProvider> active_benchmark_provider(const settings::AppSettings& settings);

// The account service's base URL without trailing slashes, from
// "BRINDLOW_AUTH_API_URL", "VITE_AUTH_API_URL" or the "VITE_AUTH_API_URL"
// line of "../.env", the first that yields one; nothing when none does. A URL
// that `is_allowed_eval_base_url` refuses counts as none (with a warning):
// refresh tokens go nowhere else.
std::optional<std::string> load_auth_api_base_url(const EvalContext& context);

// The key for `provider_id`, exactly as given or stored. For any provider
// but the cloud one: "BRINDLOW_BENCH_API_KEY", the settings' key map, then
// the secret store. For the cloud provider: the stored sign-in (refreshed
// when it holds a refresh token and the account service is known), then
// "auth.token".
Result<std::string> resolve_api_key(const EvalContext& context, const settings::AppSettings& settings,
                                    std::string_view provider_id);

// POSTs {"refresh_token": ...} to <base_url>/auth/refresh (JSON, no
// credential header, no redirect followed) and reads the new sign-in. A
// reply whose token is blank is a failure, so it never replaces a working
// sign-in.
Result<StoredCloudSession> refresh_cloud_session(const EvalContext& context, std::string_view base_url,
                                                 std::string_view refresh_token);

}  // namespace brindlow::eval::postprocess_benchmark
