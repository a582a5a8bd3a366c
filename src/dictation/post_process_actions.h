#pragma once
// The language-model steps of post-processing: a post-process action on a
// text, the standard prompt step and the voice-to-code step. Each resolves
// provider, model and credential from the caller's settings snapshot, sends
// one request (the standard step a second, plain one when its structured
// request fails) and yields the cleaned reply or nothing. None reports an
// error: every problem is a log line and no result, and the caller keeps the
// text it had. A reply that is empty once cleaned is no result.
//
// The product's own cloud provider ("brindlow-cloud") is served with the
// signed-in account's token from the secure store (account "auth.token");
// it is never logged. Calls block while the request runs; run them off the
// main thread. Log target "brindlow_app_lib::processing::post_processing".

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "context/app_context.h"
#include "settings/app_settings.h"
#include "shell/shell.h"

namespace brindlow::dictation {

inline constexpr const char* CLOUD_PROVIDER_ID = "brindlow-cloud";
inline constexpr const char* AUTH_TOKEN_ACCOUNT = "auth.token";
inline constexpr const char* CLOUD_EMAIL_MODEL = "qwen/qwen3-32b";
inline constexpr const char* CLOUD_SESSION_EXPIRED_EVENT = "brindlow:cloud-session-expired";
inline constexpr const char* EMAIL_AUTO_FALLBACK_PROMPT_ID = "email_auto_fallback";

// The account token as stored; nothing when none is stored; an error when
// no secure store is reachable.
Result<std::optional<std::string>> read_account_token(const shell::AppHandle& app);

// True when a chat-completion error is an HTTP 401 answer (the status line
// of the message, not a "401" somewhere in the service's error body).
bool is_unauthorized_failure(std::string_view message);

std::optional<std::string> process_action(const shell::AppHandle& app, const settings::AppSettings& settings,
                                          std::string_view text, std::string_view prompt,
                                          const std::optional<std::string>& action_model,
                                          const std::optional<std::string>& action_provider);

std::optional<std::string> post_process_transcription(const shell::AppHandle& app,
                                                      const settings::AppSettings& settings, std::string_view text,
                                                      const std::optional<context::AppTranscriptionContext>& context,
                                                      const std::optional<std::string>& language_drift_name);

std::optional<std::string> voice_to_code_completion(const shell::AppHandle& app,
                                                    const settings::AppSettings& settings, std::string_view text);

}  // namespace brindlow::dictation
