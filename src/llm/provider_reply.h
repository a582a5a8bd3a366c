#pragma once
// The one way a language-model provider's reply is read: bounded, and with
// an error body that is safe to put in a message or a log line.
//
// A provider answers a failed request with a body of its own choosing, and
// many echo the request back ("content rejected: <the dictated text>"), or
// the key ("Incorrect API key provided: sk-..."). Such a body is read only
// up to ERROR_BODY_MAX_BYTES and shown as an excerpt in which every word of
// the request's text and of the credential is masked. A successful reply is
// read up to the caller's bound; a longer one is refused rather than kept
// in memory, pasted and stored.
//
// Thread-safety: free functions without shared state.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/http/client.h"
#include "common/result.h"

namespace brindlow::llm {

// What is read of a body whose status is outside 2xx.
inline constexpr std::size_t ERROR_BODY_MAX_BYTES = 4096;
// The longest excerpt of an error body a message carries.
inline constexpr std::size_t ERROR_EXCERPT_MAX_BYTES = 1024;
// What is read of a successful reply by default: a chat reply of 500 tokens
// with its JSON frame is a few KiB; this leaves room for verbose services.
inline constexpr std::size_t REPLY_BODY_MAX_BYTES = 256 * 1024;
// Stands in for a masked word of an excerpt.
inline constexpr const char* MASKED_WORD = "***";

// What an excerpt must not repeat: the request's own text, word by word,
// and the credentials it carried, whole and by their long runs (a service
// that quotes a key often quotes a piece of it).
struct Redaction {
  std::vector<std::string_view> texts;
  std::vector<std::string_view> secrets;
};
// A run of letters and digits this long in a secret is masked wherever it
// stands; shorter ones ("sk", "proj") are words anybody may use.
inline constexpr std::size_t SECRET_RUN_MIN_BYTES = 12;

struct ProviderReply {
  int status = 0;
  std::vector<http::Header> headers;
  // The whole body for a 2xx status; otherwise at most ERROR_BODY_MAX_BYTES.
  std::string body;
  bool success() const { return status >= 200 && status <= 299; }
};

// Sends the request and reads its reply within the bounds above. Errors:
// the HTTP client's text for a transport failure, and "response body
// exceeds the N byte limit" for a 2xx body longer than `max_body_bytes`.
Result<ProviderReply> send_bounded(const http::Request& request, std::size_t max_body_bytes = REPLY_BODY_MAX_BYTES);

// The error body as a message may carry it: JSON string escapes decoded,
// control characters as spaces, runs of blanks as one, every occurrence of
// a secret and every word (a run of ASCII letters and digits, compared
// without case) that occurs in one of the redaction texts or is a run of a
// secret of SECRET_RUN_MIN_BYTES or more replaced by MASKED_WORD, and every
// run holding a
// non-ASCII character masked too (a script without spaces cannot be matched
// word by word), cut to ERROR_EXCERPT_MAX_BYTES with "…" when cut.
std::string redacted_excerpt(std::string_view body, const Redaction& redaction);

// `text` with every occurrence of each non-empty secret replaced by
// MASKED_WORD, nothing else changed.
std::string without_secrets(std::string text, const std::vector<std::string_view>& secrets);

}  // namespace brindlow::llm
