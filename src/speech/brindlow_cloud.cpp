/*
 * Turns one recording into text with a single HTTP POST. The token is read and the destination
 * checked before any audio is encoded, so a signed-out user or a refused address costs no encoding
 * work. The samples then become WAV bytes, which are wrapped in a multipart form together with the
 * language and the term prompt taken from the settings, and the JSON reply is reduced to a trimmed
 * transcript. Each failing step ends the run with its own error text; nothing is retried. The
 * calls share no changing state except a random engine kept per thread.
 */
#include "speech/brindlow_cloud.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "common/clock.h"
#include "common/http/client.h"
#include "common/json/codec.h"
#include "common/json/record.h"
#include "common/log.h"
#include "common/unicode.h"

namespace brindlow::speech::cloud {

namespace {

const logging::Logger LOG("brindlow_app_lib::cloud_transcription");

// Counts towards MAX_PROMPT_CHARS: the lead is 112 characters long, which leaves 888 for the terms
// and their separators.
constexpr std::string_view PROMPT_LEAD =
    "Preserve recruiter names, company names, job titles, product names, and these custom terms exactly when spoken: ";

struct BrindlowCloudTranscriptionResponse {
  std::string text;
  static const json::Record<BrindlowCloudTranscriptionResponse>& json_record() {
    static const json::Record<BrindlowCloudTranscriptionResponse> RECORD(
        "BrindlowCloudTranscriptionResponse", {json::required("text", &BrindlowCloudTranscriptionResponse::text)});
    return RECORD;
  }
};

// WAV fields are little-endian; shifting the value out byte by byte gives that order on any host.
// 16000 (0x3E80) becomes 80 3E 00 00.
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

std::uint64_t ms_since(Clock::SteadyTime start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// One engine per thread needs no lock. The body is not searched for the boundary, so the 24 random
// digits are what keep it from turning up inside the audio bytes.
std::string random_boundary() {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  static constexpr char HEX[] = "0123456789abcdef";
  std::string boundary = "----brindlow-form-";
  for (int i = 0; i < 24; ++i) boundary.push_back(HEX[engine() % 16]);
  return boundary;
}

// The name is placed between quotes as it is, so it must be a plain literal like those passed
// below. The empty line ends the part's headers, and the final line break belongs to the next
// delimiter, not to the value.
void add_text_part(std::string& body, const std::string& boundary, std::string_view name, std::string_view value) {
  body += "--" + boundary + "\r\n";
  body += "Content-Disposition: form-data; name=\"" + std::string(name) + "\"\r\n\r\n";
  body += value;
  body += "\r\n";
}

// The session token is a credential: it may only travel encrypted, or stay
// on this machine.
Result<void> check_secure_destination(const std::string& url) {
  auto parts = http::parse_url(url);
  if (parts.is_err()) return err("Brindlow Cloud needs a secure (https) address: " + parts.error());
  if (parts->scheme == "https") return ok();
  if (parts->scheme == "http" && http::is_loopback_host(parts->host)) return ok();
  return err("Brindlow Cloud needs a secure (https) address: " + url);
}

}  // namespace

std::string capped_error_body(std::string_view body) {
  if (body.size() <= MAX_ERROR_BODY_BYTES) return std::string(body);
  // Bytes of the form 10xxxxxx continue a UTF-8 character. With a 5000-byte body and a three-byte
  // character starting at 4095, byte 4096 is such a byte, so the cut moves back to 4095 and the
  // marker reports 905 more bytes.
  std::size_t cut = MAX_ERROR_BODY_BYTES;
  // Never in the middle of a character.
  while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) --cut;
  return std::string(body.substr(0, cut)) + "… [cut: " + std::to_string(body.size() - cut) + " more bytes]";
}

std::string_view default_cloud_base_url() { return BRINDLOW_CLOUD_BASE_URL; }

std::string brindlow_cloud_audio_transcriptions_url(const std::vector<settings::PostProcessProvider>& providers) {
  std::string base;
  for (const auto& provider : providers) {
    if (provider.id != CLOUD_PROVIDER_ID) continue;
    // The loop ends at the first matching entry even when its address is blank; the built-in base
    // then serves and later duplicates are not looked at.
    base = std::string(unicode::trim_white_space(provider.base_url));
    break;
  }
  if (base.empty()) base = std::string(default_cloud_base_url());
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/audio/transcriptions";
}

Result<std::string> samples_to_wav_bytes(std::span<const float> samples) {
  // The RIFF size field holds 36 plus the data bytes in 32 bits, so at most 2,147,483,629 samples
  // fit, about 37 hours. The check must precede the narrowing cast below, which would otherwise
  // wrap.
  if (samples.size() > (0xFFFFFFFFull - 36) / 2) return err("Failed to write WAV sample: recording too long");
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + data_bytes);
  out += "RIFF";
  // Counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and 8 of the data
  // chunk's header. One second of audio has 32000 data bytes and stores 32036 here.
  put_u32(out, 36 + data_bytes);
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, 1);       // PCM
  put_u16(out, 1);       // mono
  put_u32(out, 16000);   // samples per second
  put_u32(out, 32000);   // bytes per second
  put_u16(out, 2);       // block align
  put_u16(out, 16);      // bits per sample
  out += "data";
  put_u32(out, data_bytes);
  for (float sample : samples) {
    // NaN carries no signal; silence is the only safe reading of it.
    const float clamped = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
    // The cast cuts towards zero: 0.5 scales to 16383.5 and is stored as 16383, while -1.0 is
    // stored as -32767.
    const float scaled = std::clamp(clamped * 32767.0f, -32768.0f, 32767.0f);
    put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled)));
  }
  return out;
}

std::optional<std::string> build_prompt(const settings::AppSettings& settings) {
  // Trimmed and without repeats, so a copy of a term cannot take the place
  // of another term within the limit.
  std::vector<std::string> words = settings.effective_custom_words();
  if (words.empty()) return std::nullopt;
  if (words.size() > MAX_PROMPT_WORDS) words.resize(MAX_PROMPT_WORDS);
  std::string prompt(PROMPT_LEAD);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) prompt += ", ";
    prompt += words[i];
  }
  prompt = unicode::to_valid_utf8(prompt);
  if (unicode::scalar_count(prompt) > MAX_PROMPT_CHARS) {
    // Walks whole characters, so the cut leaves valid UTF-8, though the last term may end
    // part-way. The repair above has to come first, since it may change the count.
    std::size_t pos = 0;
    for (std::size_t n = 0; n < MAX_PROMPT_CHARS; ++n) unicode::next_scalar(prompt, pos);
    prompt.resize(pos);
  }
  return prompt;
}

MultipartBody build_transcription_form(std::string wav_bytes, const settings::AppSettings& settings) {
  MultipartBody form;
  form.boundary = random_boundary();
  std::string& body = form.body;
  body.reserve(wav_bytes.size() + 1024);
  body += "--" + form.boundary + "\r\n";
  body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + std::string(UPLOAD_FILE_NAME) + "\"\r\n";
  body += "Content-Type: audio/wav\r\n\r\n";
  body += wav_bytes;
  body += "\r\n";
  add_text_part(body, form.boundary, "response_format", "json");
  add_text_part(body, form.boundary, "temperature", "0");
  const std::string_view language = unicode::trim_white_space(settings.selected_language);
  if (!language.empty() && language != "auto") add_text_part(body, form.boundary, "language", language);
  if (auto prompt = build_prompt(settings)) add_text_part(body, form.boundary, "prompt", *prompt);
  body += "--" + form.boundary + "--\r\n";
  return form;
}

Result<std::string> transcribe_with_brindlow_cloud(std::span<const float> samples,
                                                   const settings::AppSettings& settings,
                                                   const TokenReader& read_token) {
  const auto t_start = std::chrono::steady_clock::now();
  // An empty reader counts as nobody signed in, as does an empty stored token.
  auto token = read_token ? read_token() : Result<std::optional<std::string>>(std::optional<std::string>());
  if (token.is_err()) return err("Failed to read Brindlow Cloud session: " + token.error());
  if (!token->has_value() || (*token)->empty()) return err("Brindlow Cloud requires sign-in");
  const std::string url = brindlow_cloud_audio_transcriptions_url(settings.post_process_providers);
  BRINDLOW_TRY(check_secure_destination(url));

  const auto t_prepare = std::chrono::steady_clock::now();
  auto wav = samples_to_wav_bytes(samples);
  if (wav.is_err()) return err("Failed to prepare Brindlow Cloud audio upload: " + wav.error());
  const std::size_t audio_bytes = wav->size();
  MultipartBody form = build_transcription_form(std::move(wav).value(), settings);
  const std::uint64_t prepare_ms = ms_since(t_prepare);

  http::Request request;
  request.method = "POST";
  request.url = url;
  request.headers.push_back({"Authorization", "Bearer " + **token});
  request.headers.push_back({"Content-Type", "multipart/form-data; boundary=" + form.boundary});
  request.body = std::move(form.body);
  request.timeout = CLOUD_REQUEST_TIMEOUT;
  // A redirect could carry the bearer token to another host.
  request.follow_redirects = false;

  const auto t_http = std::chrono::steady_clock::now();
  auto response = http::send(request);
  if (response.is_err()) return err("Brindlow Cloud transcription request failed: " + response.error());
  const std::uint64_t http_ms = ms_since(t_http);
  const auto backend_total = response->header_text("x-brindlow-asr-total-ms");
  const auto provider_ms = response->header_text("x-brindlow-asr-provider-ms");
  // Logged before the status check, so refused uploads leave their timings too; the two service
  // headers may be absent.
  LOG.info("[cloud-asr] status={} audio_bytes={} prepare_ms={} http_ms={} total_ms={} backend_total_ms={} provider_ms={}",
           http::status_text(response->status), audio_bytes, prepare_ms, http_ms, ms_since(t_start),
           backend_total.value_or("unknown"), provider_ms.value_or("unknown"));
  if (response->status < 200 || response->status > 299) {
    return err("Brindlow Cloud transcription failed with status " + http::status_text(response->status) + ": " +
               capped_error_body(response->body));
  }
  auto parsed = json::from_text<BrindlowCloudTranscriptionResponse>(response->body);
  if (parsed.is_err()) return err("Failed to parse Brindlow Cloud response: " + parsed.error());
  std::string transcript(unicode::trim_white_space(parsed->text));
  if (transcript.empty()) return err("Brindlow Cloud returned an empty transcription");
  return transcript;
}

}  // namespace brindlow::speech::cloud
