/*
 * Runs an httplib server on its own thread and answers from lambdas that the scripting calls
 * register as routes. A request first passes the pre-routing hook, which logs it without its body,
 * and then reaches its route; scripted assets go out piece by piece through `write_piece`. Test
 * threads and server threads meet in `Impl`: its mutex guards the logs and the stall flags, and
 * its condition variable carries news of stalls, releases and shutdown. Routes hold a raw `Impl`
 * pointer, so the server thread has to be joined before `Impl` goes.
 */
#include "support/loopback_http_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <stdexcept>

namespace brindlow::testing {

namespace {

// The cast to unsigned char matters because `std::tolower` is undefined for negative values, which
// a plain char above 127 can be.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "bytes=N-" only: the form the clients under test send.
std::optional<std::size_t> open_range_start(const std::string& value) {
  const std::string prefix = "bytes=";
  // `rfind` with position 0 only tests the start of the string. A closed range such as
  // "bytes=0-99" fails on its last character and gives nullopt.
  if (value.rfind(prefix, 0) != 0 || value.empty() || value.back() != '-') return std::nullopt;
  try {
    // Cuts out what lies between the prefix and the final dash: "bytes=100-" has 10 characters, so
    // 10 - 6 - 1 = 3 of them, "100", are parsed. For "bytes=-" the piece is empty and `stoull`
    // throws, which ends as nullopt.
    return static_cast<std::size_t>(std::stoull(value.substr(prefix.size(), value.size() - prefix.size() - 1)));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// Finds only lower-case names, since the keys were lower-cased when the request was recorded;
// nullopt means the header was not sent.
std::optional<std::string> RecordedRequest::header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

struct LoopbackHttpServer::Impl {
  httplib::Server server;
  std::thread thread;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<RecordedRequest> requests;
  std::vector<TranscriptionUpload> uploads;
  // Set once by `release_stall` and not reset, so answers that reach their stall point later go
  // straight on.
  bool released = false;
  bool shutting_down = false;
  // Number of answers waiting at their stall point right now; `wait_for_stall` watches it.
  int stalled = 0;

  // Writes the next piece of `body` from `start + offset`; false ends the answer.
  bool write_piece(const ScriptedAsset& asset, std::size_t start, std::size_t offset, httplib::DataSink& sink) {
    // `offset` counts bytes of this answer already sent, while `position` is the place in the
    // whole body. With a range starting at 400, offset 0 is position 400, and the stall point is
    // measured against that position too.
    const std::string& body = *asset.body;
    if (offset > 0 && asset.chunk_delay.count() > 0) std::this_thread::sleep_for(asset.chunk_delay);
    if (offset > 0 && asset.before_chunk) asset.before_chunk();
    const std::size_t position = start + offset;
    std::size_t limit = body.size();
    // With a 300-byte body, pieces of 128 and a stall after 200, the calls send 128 bytes, then 72
    // (cut by `limit`), and the third, at position 200, waits here. Once released, it sends the
    // remaining 100.
    if (asset.stall_after_bytes && position >= *asset.stall_after_bytes) {
      std::unique_lock lock(mutex);
      ++stalled;
      changed.notify_all();
      while (!released && !shutting_down) {
        // The wait is cut into 50 ms turns because a client hanging up notifies nobody;
        // `is_writable` has to be asked again to notice it.
        changed.wait_for(lock, std::chrono::milliseconds(50));
        if (sink.is_writable && !sink.is_writable()) break;
      }
      --stalled;
      // Shutdown or a departed client ends the answer here. After a release the code falls through
      // with `limit` still at the body's end, and the lock is dropped before anything is written,
      // so a slow client does not hold up the request log.
      if (!released) return false;
    } else if (asset.stall_after_bytes) {
      limit = std::min(limit, *asset.stall_after_bytes);
    }
    const std::size_t n = std::min(asset.chunk_bytes, limit - position);
    if (n == 0) return true;
    return sink.write(body.data() + position, n);
  }
};

LoopbackHttpServer::LoopbackHttpServer() : impl_(std::make_unique<Impl>()) {
  impl_->server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    RecordedRequest recorded{req.method, req.path, {}, {}};
    // Names differing only in case share one key, so of a repeated header the value visited last
    // is kept.
    for (const auto& [name, value] : req.headers) recorded.headers[lower(name)] = value;
    {
      std::lock_guard lock(impl_->mutex);
      impl_->requests.push_back(std::move(recorded));
    }
    // Range answers are scripted per asset; the library's own range cutting
    // would hide what a real server does with an ignored range.
    const_cast<httplib::Request&>(req).ranges.clear();
    // Unhandled lets httplib go on to the registered route. A request for a path nobody scripted
    // has been logged by then as well.
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Binding happens here rather than on the thread, so `port_` is known, and a failure can throw,
  // before the thread exists.
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("loopback server could not bind a port");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    // The flag must be set before the join: a stalled answer sits in a server worker that the
    // listening thread waits for, and without the flag the join would hang until that client left.
    std::lock_guard lock(impl_->mutex);
    impl_->shutting_down = true;
  }
  impl_->changed.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string LoopbackHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::serve(const std::string& path, ScriptedAsset asset) {
  Impl* impl = impl_.get();
  // The route keeps its own copy of the asset, but the copies share one body through the shared
  // pointer.
  impl->server.Get(path, [impl, asset](const httplib::Request& req, httplib::Response& res) {
    std::size_t start = 0;
    res.status = 200;
    if (req.has_header("Range") && asset.range != RangeMode::Ignore) {
      auto from = open_range_start(req.get_header_value("Range"));
      // An offset at or past the end is refused like an unreadable range. With an empty body that
      // covers each offset, so `size() - 1` below cannot wrap around.
      if (asset.range == RangeMode::Refuse || !from || *from >= asset.body->size()) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(asset.body->size()));
        if (asset.etag) res.set_header("ETag", *asset.etag);
        return;
      }
      start = *from;
      res.status = 206;
      // For a 1000-byte body and "bytes=400-" this reads "bytes 400-999/1000", and `length`
      // becomes 600.
      res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                          std::to_string(asset.body->size() - 1) + "/" +
                                          std::to_string(asset.body->size()));
    }
    if (asset.etag) res.set_header("ETag", *asset.etag);
    const std::size_t length = asset.body->size() - start;
    if (asset.chunked) {
      res.set_chunked_content_provider("application/octet-stream",
                                       [impl, asset, start, length](std::size_t offset, httplib::DataSink& sink) {
                                         // Without a declared length httplib keeps asking for
                                         // more, so the end has to be announced with `done`.
                                         // `length` is already reduced by `start`, which makes it
                                         // comparable to `offset`.
                                         if (offset >= length) {
                                           sink.done();
                                           return true;
                                         }
                                         return impl->write_piece(asset, start, offset, sink);
                                       });
    } else {
      // The declared length tells httplib when to stop asking. The provider runs after the route
      // has returned, hence the captures by value.
      res.set_content_provider(length, "application/octet-stream",
                               [impl, asset, start](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 return impl->write_piece(asset, start, offset, sink);
                               });
    }
  });
}

void LoopbackHttpServer::respond_status(const std::string& path, int status, std::string body) {
  impl_->server.Get(path, [status, body](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(body, "text/plain");
  });
}

void LoopbackHttpServer::redirect(const std::string& path, const std::string& target, int status) {
  impl_->server.Get(path, [target, status](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_header("Location", target);
  });
}

void LoopbackHttpServer::handle(const std::string& method, const std::string& path, RequestHandler handler) {
  Impl* impl = impl_.get();
  auto route = [impl, handler](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest recorded{req.method, req.path, {}, req.body};
    for (const auto& [name, value] : req.headers) recorded.headers[lower(name)] = value;
    {
      // The pre-routing record came before the body was read.
      std::lock_guard lock(impl->mutex);
      // Starts from the newest record, as this request was logged only moments ago, and passes
      // over those that already have a body.
      for (auto it = impl->requests.rbegin(); it != impl->requests.rend(); ++it) {
        if (it->path == req.path && it->method == req.method && it->body.empty()) {
          it->body = req.body;
          break;
        }
      }
    }
    // Called without the mutex, so a handler may itself ask the server for `requests` or
    // `request_count`.
    ScriptedReply reply = handler(recorded);
    res.status = reply.status;
    res.set_content(reply.body, reply.content_type);
  };
  // httplib reads a route as a regular expression, so special characters are escaped to make the
  // path match literally: "/v1/a.b" becomes "/v1/a\.b".
  const std::string pattern = std::regex_replace(path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  if (method == "POST") {
    impl->server.Post(pattern, route);
  } else {
    impl->server.Get(pattern, route);
  }
}

// When a name occurs more than once, the first part in arrival order wins.
std::optional<std::string> TranscriptionUpload::field(const std::string& name) const {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return std::nullopt;
}

void LoopbackHttpServer::serve_audio_transcriptions(const std::string& path, TranscriptionScript script) {
  Impl* impl = impl_.get();
  // Taking a content reader makes httplib leave the body unread until the route asks, so a wrong
  // token or content type is refused before any form is parsed, and such a request leaves no
  // upload behind.
  impl->server.Post(path, [impl, script](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& read_content) {
    for (const auto& [name, value] : script.headers) res.set_header(name.c_str(), value);
    auto refuse = [&](int status, const std::string& message) {
      res.status = status;
      // The message is pasted into the JSON unescaped, so it must not contain quotes or
      // backslashes.
      res.set_content(R"({"error":{"message":")" + message + R"(","type":"invalid_request_error"}})",
                      "application/json");
    };
    if (req.get_header_value("Authorization") != "Bearer " + script.expected_token) {
      refuse(401, "Invalid API key");
      return;
    }
    if (!req.is_multipart_form_data()) {
      refuse(400, "Expected a multipart/form-data body");
      return;
    }
    // The form is read part by part in wire order, as a streaming server
    // reads an upload.
    TranscriptionUpload upload;
    read_content(
        [&](const httplib::MultipartFormData& part) {
          upload.fields.emplace_back(part.name, std::string());
          if (part.name == "file") {
            upload.file_name = part.filename;
            upload.file_content_type = part.content_type;
          }
          return true;
        },
        [&](const char* data, std::size_t length) {
          // A part's content may arrive in several calls, so it is appended to the field its
          // header opened last.
          upload.fields.back().second.append(data, length);
          if (upload.fields.back().first == "file") upload.file_bytes.append(data, length);
          return true;
        });
    {
      std::lock_guard lock(impl->mutex);
      // Stored before the form is checked, so a test can inspect an upload that is then refused
      // with 400.
      impl->uploads.push_back(upload);
    }
    // The size test comes first because `compare` throws when its start lies beyond the end of the
    // string.
    const bool wav = upload.file_bytes.size() >= 44 && upload.file_bytes.compare(0, 4, "RIFF") == 0 &&
                     upload.file_bytes.compare(8, 4, "WAVE") == 0;
    if (!upload.field("file") || !wav) {
      refuse(400, "Could not process file - is it a valid media file?");
      return;
    }
    // A missing field is nullopt, which differs from "json" and is refused too.
    if (upload.field("response_format") != std::optional<std::string>("json")) {
      refuse(400, "response_format must be json");
      return;
    }
    res.status = script.status;
    res.set_content(script.body, "application/json");
  });
}

std::vector<TranscriptionUpload> LoopbackHttpServer::transcription_uploads() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->uploads;
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::size_t LoopbackHttpServer::request_count(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<std::size_t>(std::count_if(impl_->requests.begin(), impl_->requests.end(),
                                                [&](const RecordedRequest& r) { return r.path == path; }));
}

void LoopbackHttpServer::release_stall() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->released = true;
  }
  impl_->changed.notify_all();
}

bool LoopbackHttpServer::wait_for_stall(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  // The predicate is checked before waiting, so a stall that began before this call counts at
  // once.
  return impl_->changed.wait_for(lock, timeout, [this] { return impl_->stalled > 0; });
}

}  // namespace brindlow::testing
