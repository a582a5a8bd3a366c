#pragma once
// The HTTP client every network caller shares (model downloads, language
// models, cloud speech-to-text, the evaluation tool). One request at a time
// per call; each call uses its own connection state, so calls on different
// threads share nothing.
//
// Redirects are followed (at most `max_redirects`); an https request never
// follows a redirect to plain http. Headers given in a request are refused
// when a name or value holds a control byte (CR or LF would let a value
// smuggle in a header of its own). Reason phrases come from our own table,
// not from the server's status line.
//
// Errors are the client's text: "<what failed>: <detail>", for example
// "Couldn't connect to server: Failed to connect to 127.0.0.1 port 9 ...".
// An HTTP status outside 2xx is not an error here: callers read `status`.
//
// Thread-safety: every function may be called from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace brindlow::http {

struct Header {
  std::string name;
  std::string value;
};

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;
  std::string body;  // sent when not empty, or always for POST/PUT/PATCH
  // Unset: the client's defaults (no overall limit; a connect limit of
  // 300 s).
  std::optional<std::chrono::milliseconds> connect_timeout;
  std::optional<std::chrono::milliseconds> timeout;
  bool follow_redirects = true;
  int max_redirects = 10;
};

// The final response of a request (after redirects).
struct Response {
  int status = 0;
  std::string reason;  // from `reason_phrase`, never the server's text
  std::vector<Header> headers;  // as received, in order
  std::string body;    // empty for a streamed request
  std::string effective_url;

  // The first header of that name (compared without case), as raw bytes.
  std::optional<std::string> header(std::string_view name) const;
  // The same, but only when every byte is a tab or printable ASCII
  // (0x20..0x7E): a value with other bytes reads as absent.
  std::optional<std::string> header_text(std::string_view name) const;
  // The declared body length ("Content-Length"), when there is one.
  std::optional<std::uint64_t> content_length() const;
};

// "Not Found" for 404; "" for a code the table does not know.
std::string_view reason_phrase(int status);
// "404 Not Found"; just "599" for an unknown code.
std::string status_text(int status);

// True when the value may go on the wire: no byte below 0x20 but tab, no
// DEL.
bool is_valid_header_value(std::string_view value);

// Scheme and host of an absolute URL, lower-cased; an error when it does
// not parse.
struct UrlParts {
  std::string scheme;
  std::string host;
};
Result<UrlParts> parse_url(std::string_view url);
// "localhost", 127.0.0.0/8 or ::1.
bool is_loopback_host(std::string_view host);
// Where a credential may be sent: any https URL, or http to exactly
// "localhost" or "127.0.0.1" (an optional numeric port). An http authority
// holding "@", "?", "#" or a backslash is refused outright, since a URL parser
// could read another host from it ("http://localhost:1@evil.example").
bool is_https_or_local_http_url(std::string_view url);

// Sends the request and reads the whole body into memory.
Result<Response> send(const Request& request);

// Streaming: the body is handed over chunk by chunk as it arrives.
struct StreamHandlers {
  // Called once with the final response's head (body empty) before the
  // first chunk, or at the end when the body is empty. false: stop, the
  // transfer ends with `StreamEnd::Stopped`.
  std::function<bool(const Response& head)> on_head;
  // Each received chunk. false: stop.
  std::function<bool(std::string_view chunk)> on_chunk;
  // Polled while the transfer runs, also while no data arrives (about once
  // a second at worst), so that a stalled server cannot hold a caller that
  // wants to stop. true: the transfer ends with `StreamEnd::Cancelled`.
  std::function<bool()> is_cancelled;
};

enum class StreamEnd { Completed, Stopped, Cancelled };

struct StreamResult {
  StreamEnd end = StreamEnd::Completed;
  Response head;  // status 0 when no response arrived before a stop
};

Result<StreamResult> send_streaming(const Request& request, const StreamHandlers& handlers);

}  // namespace brindlow::http
