/*
 * Runs blocking HTTP requests on libcurl and offers the URL and header checks that go with them.
 * send and send_streaming each set up a Transfer and pass it to perform, which validates the
 * request, configures a fresh curl handle and runs it. During the run curl calls on_header_line,
 * on_body and on_progress, which fill the Transfer or pass data to the caller's handlers. A
 * callback that ends the transfer sets a flag there first, and perform reads the flag together
 * with curl's code to tell a deliberate end from a failure.
 */
#include "common/http/client.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>

#include "common/unicode.h"

namespace brindlow::http {
namespace {

struct ReasonEntry {
  int status;
  std::string_view reason;
};

// Registered standard phrases. The server's own status-line text is never
// shown: it is whatever the peer chose to send.
constexpr ReasonEntry REASONS[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

// Accepts printable ASCII except space and the listed separators. Refusing ':' and ';' in names
// also matters to perform, where those characters separate name from value or mark an empty value
// in the lines given to curl.
bool is_token_char(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  return std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) == std::string_view::npos;
}

std::string_view trim_ows(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // CR and LF are trimmed only at the end, because curl hands over a header line together with its
  // line break.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Global set-up must happen once before other curl use, and call_once makes concurrent first calls
// wait for it. Both parse_url and perform call this, so neither depends on the other having run.
void ensure_global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// What the callbacks of one transfer share.
struct Transfer {
  // Borrowed from the caller of send_streaming and null for send; it must stay valid until perform
  // returns.
  const StreamHandlers* handlers = nullptr;
  std::string* buffer = nullptr;  // non-streaming: the whole body
  Response head;
  bool head_delivered = false;
  // Set when on_head or on_chunk returns false. Curl only reports a write error in that case, so
  // this flag is what separates a requested stop from a real failure.
  bool stopped = false;
  bool cancelled = false;

  // Hands the head over at most once, however many chunks follow. It is called from on_body before
  // the first chunk and again by perform after the transfer, which covers responses without a
  // body. False means the handler asked to stop.
  bool deliver_head() {
    if (head_delivered) return true;
    // Set before the handler runs, so a later call does not deliver the head a second time.
    head_delivered = true;
    head.reason = std::string(reason_phrase(head.status));
    if (handlers && handlers->on_head && !handlers->on_head(head)) {
      stopped = true;
      return false;
    }
    return true;
  }
};

// Every response of the request passes through here, redirects included;
// a new status line starts a new head, so the last one is the final response.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  std::string_view line(data, length);
  // Drops what an earlier response left behind, so headers of a redirect do not mix with those of
  // the final answer.
  if (line.substr(0, 5) == "HTTP/") {
    transfer->head.headers.clear();
    transfer->head.status = 0;
    auto space = line.find(' ');
    if (space != std::string_view::npos) {
      // For "HTTP/1.1 404 Not Found" the space is at index 8 and the three characters after it are
      // "404". If they do not start with a number, the status stays 0.
      auto code = line.substr(space + 1, 3);
      int status = 0;
      auto [ptr, ec] = std::from_chars(code.data(), code.data() + code.size(), status);
      if (ec == std::errc()) transfer->head.status = status;
    }
    return length;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return length;  // blank line or continuation
  transfer->head.headers.push_back(
      Header{std::string(line.substr(0, colon)), std::string(trim_ows(line.substr(colon + 1)))});
  // Curl treats any count other than the full length as an error, so ignored lines also report
  // their whole length.
  return length;
}

// Delivers the head first, then either appends the bytes to the buffer (send) or passes them to
// on_chunk (send_streaming). The chunk is a view of curl's memory and is valid only during the
// call.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // Returning 0 for a non-empty chunk makes curl end the transfer with CURLE_WRITE_ERROR, which
  // perform turns into StreamEnd::Stopped.
  if (!transfer->deliver_head()) return 0;
  if (transfer->buffer) {
    transfer->buffer->append(data, length);
    return length;
  }
  if (transfer->handlers && transfer->handlers->on_chunk &&
      !transfer->handlers->on_chunk(std::string_view(data, length))) {
    transfer->stopped = true;
    return 0;
  }
  return length;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->handlers && transfer->handlers->is_cancelled && transfer->handlers->is_cancelled()) {
    transfer->cancelled = true;
    // A non-zero result makes curl abort with CURLE_ABORTED_BY_CALLBACK, the code perform expects
    // beside the cancelled flag.
    return 1;
  }
  return 0;
}

Result<void> check_request_headers(const Request& request) {
  for (const auto& header : request.headers) {
    if (header.name.empty() ||
        !std::all_of(header.name.begin(), header.name.end(), [](char c) { return is_token_char(static_cast<unsigned char>(c)); })) {
      return err("Invalid header name: " + header.name);
    }
    // The message names the header but leaves out the value, which may be a credential.
    if (!is_valid_header_value(header.value)) return err("Invalid header value for " + header.name);
  }
  return ok();
}

std::string curl_error_text(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  if (detail && *detail) text.append(": ").append(detail);
  return text;
}

// Runs one transfer; `transfer` receives the head and, if set, the body.
Result<StreamEnd> perform(const Request& request, Transfer& transfer) {
  // Header and scheme checks come before the handle is created, so a refused request opens no
  // connection.
  BRINDLOW_TRY(check_request_headers(request));
  auto parts = parse_url(request.url);
  if (parts.is_err()) return std::move(parts).take_error();
  if (parts->scheme != "http" && parts->scheme != "https") return err("Unsupported URL scheme: " + parts->scheme);

  ensure_global_init();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return err("Failed to create an HTTP client");
  CURL* h = easy.get();
  // Starts empty so that curl_error_text can leave out the detail when curl writes none.
  char error_buffer[CURL_ERROR_SIZE] = {0};

  // Curl does not copy this list, so it has to live until the transfer is over.
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  auto add_header = [&headers](const std::string& line) {
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next) {
      (void)headers.release();
      // Appending to a non-empty list returns the same head pointer. Without the release before
      // it, reset would free the very list it is about to own.
      headers.reset(next);
    }
  };
  for (const auto& header : request.headers) {
    // "Name;" is curl's way of sending a header with an empty value.
    add_header(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  // A large body must not wait for a "100 Continue" the server may never send.
  add_header("Expect:");

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  // Keeps curl from using signals for timeouts, which would be unsafe in a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects));
  // Integrity of a TLS request must not end at a redirect to plain text.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, parts->scheme == "https" ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  // Curl calls the progress function only when this is 0; without it is_cancelled would never be
  // polled.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024L);
  if (request.connect_timeout) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout->count()));
  }
  // Limits the whole transfer including the body, so a long stream counts against it too.
  if (request.timeout) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));

  const std::string method = request.method.empty() ? "GET" : request.method;
  if (method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (method != "GET" || !request.body.empty()) {
    // Curl keeps only the pointer, so request.body must stay unchanged until the transfer ends.
    // The explicit size lets the body hold zero bytes and lets an empty one be sent.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    // POSTFIELDS turns the request into a POST; this replaces only the method word, so a PUT or
    // PATCH sends its body the same way.
    if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  CURLcode code = curl_easy_perform(h);
  char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    // Copied because the string belongs to the handle and goes away with it.
    transfer.head.effective_url = effective;
  }
  // Flag and code must agree: a transfer that fails for another reason is still reported as an
  // error.
  if (transfer.cancelled && code == CURLE_ABORTED_BY_CALLBACK) return StreamEnd::Cancelled;
  if (transfer.stopped && code == CURLE_WRITE_ERROR) return StreamEnd::Stopped;
  if (code != CURLE_OK) return err(curl_error_text(code, error_buffer));
  // Reached with the head undelivered when no body bytes arrived, as for HEAD or 204. The handler
  // can still answer with a stop here.
  if (!transfer.deliver_head()) return StreamEnd::Stopped;
  return StreamEnd::Completed;
}

}  // namespace

std::optional<std::string> Response::header(std::string_view name) const {
  for (const auto& h : headers) {
    if (unicode::ascii_iequal(h.name, name)) return h.value;
  }
  return std::nullopt;
}

std::optional<std::string> Response::header_text(std::string_view name) const {
  auto value = header(name);
  if (!value) return std::nullopt;
  // Read as unsigned so that bytes from 0x80 up compare above 0x7E instead of as negative values.
  for (unsigned char c : *value) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::nullopt;
  }
  return value;
}

std::optional<std::uint64_t> Response::content_length() const {
  auto value = header_text("Content-Length");
  if (!value) return std::nullopt;
  std::string_view text = trim_ows(*value);
  std::uint64_t length = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
  // The whole text must be digits that fit 64 bits: "42" gives 42, while "42, 42", an empty value
  // or an overflow reads as absent.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return length;
}

std::string_view reason_phrase(int status) {
  for (const auto& entry : REASONS) {
    if (entry.status == status) return entry.reason;
  }
  return {};
}

std::string status_text(int status) {
  std::string text = std::to_string(status);
  auto reason = reason_phrase(status);
  if (!reason.empty()) text.append(" ").append(reason);
  return text;
}

// Bytes from 0x80 up pass, so UTF-8 values can be sent, whereas header_text hides such values when
// reading a response.
bool is_valid_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t') || c == 0x7F;
  });
}

Result<UrlParts> parse_url(std::string_view url) {
  ensure_global_init();
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle) return err("Failed to parse URL");
  const std::string text(url);
  // With no flags curl does not guess a scheme, so "example.com/x" is an error instead of an http
  // URL.
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return err("Invalid URL: " + text);
  UrlParts parts;
  char* part = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &part, 0) == CURLUE_OK && part) {
    parts.scheme = unicode::ascii_lower(part);
    // Curl allocates each part for the caller, who must release it with curl_free once it is
    // copied.
    curl_free(part);
  }
  part = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &part, 0) == CURLUE_OK && part) {
    parts.host = unicode::ascii_lower(part);
    curl_free(part);
  }
  if (parts.host.empty()) return err("Invalid URL: " + text);
  return parts;
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost") return true;
  // An IPv6 host in a URL carries brackets, which inet_pton does not accept: "[::1]" is tested as
  // "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string text(host);
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return false;
}

// Compares the raw text without a URL parser. The prefixes and host names must match exactly, in
// lower case, so other spellings are refused.
bool is_https_or_local_http_url(std::string_view url) {
  static constexpr std::string_view HTTPS = "https://";
  static constexpr std::string_view HTTP = "http://";
  if (url.substr(0, HTTPS.size()) == HTTPS) return true;
  if (url.substr(0, HTTP.size()) != HTTP) return false;
  const std::string_view rest = url.substr(HTTP.size());
  const std::string_view authority = rest.substr(0, rest.find('/'));
  if (authority.find_first_of("@?#\\") != std::string_view::npos) return false;
  const std::size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (host != "localhost" && host != "127.0.0.1") return false;
  if (colon == std::string_view::npos) return true;
  const std::string_view port = authority.substr(colon + 1);
  // A colon with nothing after it is refused. Only digits are checked, not the port's range.
  return !port.empty() && std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Result<Response> send(const Request& request) {
  Transfer transfer;
  std::string body;
  transfer.buffer = &body;
  auto end = perform(request, transfer);
  if (end.is_err()) return std::move(end).take_error();
  // The body is collected outside the head and joined only on success; after an error the partial
  // body is dropped.
  transfer.head.body = std::move(body);
  return std::move(transfer.head);
}

// Blocks until the transfer ends, and the handlers run on the calling thread. Stopped and
// Cancelled come back as results, not as errors.
Result<StreamResult> send_streaming(const Request& request, const StreamHandlers& handlers) {
  Transfer transfer;
  transfer.handlers = &handlers;
  auto end = perform(request, transfer);
  if (end.is_err()) return std::move(end).take_error();
  return StreamResult{*end, std::move(transfer.head)};
}

}  // namespace brindlow::http
