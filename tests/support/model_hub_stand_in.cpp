/*
 * Publishes a model file on a loopback server and keeps its bytes and SHA-256 for comparison. Each
 * scripting call takes a fresh path from `next_route` and registers one answer there, so
 * `model_url` must be read again after it; older addresses keep their old answers.
 */
#include "support/build_paths.h"
#include "support/model_hub_stand_in.h"

#include <memory>
#include <stdexcept>

#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace brindlow::testing {

ModelHubStandIn::ModelHubStandIn(std::filesystem::path model_file) {
  bytes_ = read_file(model_file);
  // The digest the build would carry for the file this hub serves.
  auto sum = run_process({"/usr/bin/sha256sum", model_file.string()});
  if (sum.exit_code != 0 || sum.out.size() < 64) throw std::runtime_error("sha256sum failed: " + sum.err);
  sha256_ = sum.out.substr(0, 64);
  // Needs `bytes_` filled, since the asset copies it.
  serve_model();
}

std::filesystem::path ModelHubStandIn::default_model_file() {
  return std::filesystem::path(BRINDLOW_TEST_MODELS_DIR) / "sortformer" / "diar_sortformer_4spk_v2.onnx";
}

const std::string& ModelHubStandIn::next_route() {
  // Counts from the routes so far: the first call gives "/diarization/v1/...", the second
  // "/diarization/v2/...".
  route_ = "/diarization/v" + std::to_string(routes_.size() + 1) + "/diar_sortformer_4spk_v2.onnx";
  routes_.push_back(route_);
  return route_;
}

std::size_t ModelHubStandIn::download_count() const {
  std::size_t total = 0;
  // No path is used twice, so no request is counted twice.
  for (const auto& route : routes_) total += server_.request_count(route);
  return total;
}

void ModelHubStandIn::serve_model(std::chrono::milliseconds chunk_delay) {
  ScriptedAsset asset;
  asset.body = std::make_shared<const std::string>(bytes_);
  asset.chunk_delay = chunk_delay;
  if (chunk_delay.count() > 0) {
    asset.chunked = true;
    // The stand-in model is about a kilobyte: small pieces make the
    // answer last long enough for a second client to ask meanwhile.
    asset.chunk_bytes = 128;
  }
  server_.serve(next_route(), std::move(asset));
}

// Leaves `model_bytes` and `model_sha256` as they were, so other bytes will not match the digest.
void ModelHubStandIn::serve_bytes(std::string bytes) {
  ScriptedAsset asset;
  asset.body = std::make_shared<const std::string>(std::move(bytes));
  server_.serve(next_route(), std::move(asset));
}

void ModelHubStandIn::respond_status(int status) { server_.respond_status(next_route(), status, "not here"); }

void ModelHubStandIn::stall_after(std::size_t bytes) {
  ScriptedAsset asset;
  asset.body = std::make_shared<const std::string>(bytes_);
  asset.chunked = true;
  asset.chunk_bytes = 128;
  // `stall_after(300)` sends 128, 128 and 44 bytes, then waits. A count at or beyond the file's
  // size never stalls.
  asset.stall_after_bytes = bytes;
  server_.serve(next_route(), std::move(asset));
}

}  // namespace brindlow::testing
