#pragma once
// A stand-in for the public model hub the diarisation model comes from: one
// GET route on the loopback server answering with the generated stand-in
// Sortformer file, or, when a test says so, other bytes, a status, or a body
// that stops sending part-way with the connection left open.
//
// Thread-safety: scripting and the request count may be used from any
// thread while the server runs.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "support/loopback_http_server.h"

namespace brindlow::testing {

class ModelHubStandIn {
 public:

  // Serves `model_file` (default: the generated stand-in diariser).
  explicit ModelHubStandIn(std::filesystem::path model_file = default_model_file());

  static std::filesystem::path default_model_file();

  // The address of the answer scripted last: the server keeps the first
  // route of a path, so every scripting call gets a path of its own.
  std::string model_url() const { return server_.url(route_); }
  // The bytes of the real answer and their SHA-256 (lower-case hex).
  const std::string& model_bytes() const { return bytes_; }
  const std::string& model_sha256() const { return sha256_; }

  void serve_model(std::chrono::milliseconds chunk_delay = std::chrono::milliseconds{0});
  void serve_bytes(std::string bytes);
  void respond_status(int status);
  // The model's first `bytes` bytes, then silence until `release_stall`.
  void stall_after(std::size_t bytes);
  bool wait_for_stall(std::chrono::milliseconds timeout) const { return server_.wait_for_stall(timeout); }
  void release_stall() { server_.release_stall(); }

  // Requests to every route scripted so far.
  std::size_t download_count() const;

 private:
  const std::string& next_route();

  std::string bytes_;
  std::string route_;
  std::vector<std::string> routes_;
  std::string sha256_;
  LoopbackHttpServer server_;
};

}  // namespace brindlow::testing
