#pragma once
// A loopback HTTP server with scripted answers, for clients that download or
// call services. It listens on 127.0.0.1 at a port chosen free when it
// starts, records every request it gets, and answers each path as the test
// scripted it: a whole body, the remainder of a range, a range ignored or
// refused, a status, a redirect, a chunked or slow body, any "ETag".
//
// Thread-safety: scripting and the request log may be used from any thread
// while the server runs.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brindlow::testing {

enum class RangeMode {
  Honour,  // "Range: bytes=N-" gets 206 with the remainder
  Ignore,  // the whole body with 200, whatever the request asks
  Refuse,  // any range request gets 416
};

struct ScriptedAsset {
  std::shared_ptr<const std::string> body = std::make_shared<std::string>();
  // Sent as is (control bytes included) when set.
  std::optional<std::string> etag;
  RangeMode range = RangeMode::Honour;
  // No declared length: the body goes out with chunked transfer coding.
  bool chunked = false;
  std::size_t chunk_bytes = 64 * 1024;
  std::chrono::milliseconds chunk_delay{0};  // pause before every chunk but the first
  std::function<void()> before_chunk;         // run before every chunk but the first
  // After this many body bytes the answer stops sending until
  // `release_stall` (the connection stays open).
  std::optional<std::size_t> stall_after_bytes;
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;                            // kept for routes added with `handle`
  std::optional<std::string> header(const std::string& lower_name) const;
};

// What a route added with `handle` answers.
struct ScriptedReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};
using RequestHandler = std::function<ScriptedReply(const RecordedRequest&)>;

// One upload an audio-transcription endpoint accepted, as the server read
// its multipart form: the form fields in arrival order (the file's content
// is its bytes), and the file's name and content type.
struct TranscriptionUpload {
  std::vector<std::pair<std::string, std::string>> fields;
  std::string file_name;
  std::string file_content_type;
  std::string file_bytes;
  std::optional<std::string> field(const std::string& name) const;
};

// How an OpenAI-compatible "/audio/transcriptions" endpoint answers. Like
// the real one it refuses, with 401 and an error object, a request without
// the expected bearer token, and with 400 one whose multipart form lacks a
// "file" part holding a RIFF/WAVE file or a "response_format" of "json".
struct TranscriptionScript {
  std::string expected_token;
  int status = 200;
  std::string body = R"({"text":"hello world"})";
  // Added to every answer. Its "{}" lets the scripts leave it out without a
  // missing-initializer warning.
  std::vector<std::pair<std::string, std::string>> headers{};
};

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path (path starts with "/").
  std::string url(const std::string& path) const;

  void serve(const std::string& path, ScriptedAsset asset);
  void respond_status(const std::string& path, int status, std::string body = {});
  // `path` answers `status` with "Location: <target>" (a path or a URL).
  void redirect(const std::string& path, const std::string& target, int status = 302);
  // `method` ("GET" or "POST") on `path` (exact) answers what `handler` makes
  // of the request, body included; the handler runs on a server thread.
  void handle(const std::string& method, const std::string& path, RequestHandler handler);

  // POST `path` as an audio-transcription endpoint (see TranscriptionScript).
  void serve_audio_transcriptions(const std::string& path, TranscriptionScript script);
  // The uploads it accepted or refused for their form, oldest first.
  std::vector<TranscriptionUpload> transcription_uploads() const;

  std::vector<RecordedRequest> requests() const;
  std::size_t request_count(const std::string& path) const;
  // Lets every stalled answer go on.
  void release_stall();
  // Blocks until some answer is stalled (or the timeout passes); true when one is.
  bool wait_for_stall(std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace brindlow::testing
