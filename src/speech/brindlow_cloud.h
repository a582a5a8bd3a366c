#pragma once
// Cloud speech-to-text: the whole recording is sent as a WAV upload to the
// service's OpenAI-compatible "/audio/transcriptions" endpoint, authorised
// by the signed-in session's bearer token, and the reply's text comes back.
//
// The token goes only to an https address (plain http only to this
// machine), so a provider entry edited to a plain address cannot leak it.
// Neither the token nor the transcript is logged.
//
// Log target: "brindlow_app_lib::cloud_transcription".
// Thread-safety: every function may be called from any thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "settings/app_settings.h"

namespace brindlow::speech::cloud {

inline constexpr std::string_view CLOUD_PROVIDER_ID = "brindlow-cloud";
inline constexpr std::string_view SESSION_TOKEN_ACCOUNT = "auth.token";
inline constexpr std::string_view UPLOAD_FILE_NAME = "brindlow-dictation.wav";
inline constexpr std::chrono::seconds CLOUD_REQUEST_TIMEOUT{60};
inline constexpr std::size_t MAX_PROMPT_WORDS = 80;
inline constexpr std::size_t MAX_PROMPT_CHARS = 1000;
inline constexpr std::string_view ENGINE_LABEL = "Brindlow Cloud";
// The most of an error reply's body an error text carries: the text goes
// into the runtime-error event, its ring and the log.
inline constexpr std::size_t MAX_ERROR_BODY_BYTES = 4096;

// The body whole when it fits in MAX_ERROR_BODY_BYTES; otherwise its start
// (cut before a character that would not fit) followed by
// "… [cut: N more bytes]".
std::string capped_error_body(std::string_view body);

// The built-in base address, used when no provider entry names one.
std::string_view default_cloud_base_url();

// The first "brindlow-cloud" provider's base (trimmed), or the built-in
// one; every trailing "/" removed; "/audio/transcriptions" appended.
std::string brindlow_cloud_audio_transcriptions_url(const std::vector<settings::PostProcessProvider>& providers);

// 16 kHz mono 16-bit PCM WAV: a 44-byte header and the clamped samples.
Result<std::string> samples_to_wav_bytes(std::span<const float> samples);

// The custom terms the recogniser should keep verbatim, as a prompt; none
// without a non-blank term. The settings' effective custom words (trimmed,
// repeats left out), at most 80 of them, at most 1000 characters.
std::optional<std::string> build_prompt(const settings::AppSettings& settings);

// Reads the session token; an error text when the store cannot be read,
// none when nobody is signed in.
using TokenReader = std::function<Result<std::optional<std::string>>()>;

struct CloudRequestTiming {
  std::uint64_t prepare_ms = 0;
  std::uint64_t http_ms = 0;
  std::uint64_t total_ms = 0;
};

// The trimmed, non-empty transcript, or the request's error text:
// "Failed to read Brindlow Cloud session: {}", "Brindlow Cloud requires
// sign-in", "Brindlow Cloud needs a secure (https) address: {}", "Failed to
// prepare Brindlow Cloud audio upload: {}", "Brindlow Cloud transcription
// request failed: {}", "Brindlow Cloud transcription failed with status {}:
// {}", "Failed to parse Brindlow Cloud response: {}", "Brindlow Cloud
// returned an empty transcription".
Result<std::string> transcribe_with_brindlow_cloud(std::span<const float> samples,
                                                   const settings::AppSettings& settings,
                                                   const TokenReader& read_token);

// The multipart/form-data body of one upload and its boundary, in the
// order file, response_format, temperature, language, prompt.
struct MultipartBody {
  std::string boundary;
  std::string body;
};
MultipartBody build_transcription_form(std::string wav_bytes, const settings::AppSettings& settings);

}  // namespace brindlow::speech::cloud
