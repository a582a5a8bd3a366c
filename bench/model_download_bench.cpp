// bench-libs: brindlow_speech brindlow_stores brindlow_test_support
// A whole model download over loopback: transfer into the partial file,
// SHA-256 of the finished file and unpacking of a 200 MB tar.gz into the
// model folder (target: at least 200 MB/s of archive). Beside it, in the
// same run, the plain costs of the same bytes: a memcpy plus SHA-256 in
// memory, and each stage alone, so the figure can be read as a ratio.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <openssl/evp.h>

#include "common/http/client.h"
#include "speech/model.h"
#include "speech/model_download.h"
#include "support/archive_builder.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using brindlow::speech::ModelManager;

// 209,715,200 bytes before packing, split in Rig into a 199 MiB encoder.bin and a 1 MiB vocab.txt.
constexpr std::size_t PAYLOAD_BYTES = 200u << 20;

std::string pseudo_random(std::size_t n) {
  std::string out(n, '\0');
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  // Writes whole 8-byte words only; a remainder of n % 8 bytes would stay zero. Both sizes used
  // here are multiples of 8.
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(&out[i], &x, 8);
  }
  return out;
}

// Reads give default settings and writes are dropped, so nothing carries over from one download to
// the next through the settings.
class NoSettings final : public brindlow::speech::ModelSettingsStore {
 public:
  brindlow::speech::ModelSettings read() const override { return {}; }
  void write(const brindlow::speech::ModelSettings&) override {}
};

// One archive, one server and one manager for the whole run. The payload
// is incompressible, like quantised weights.
struct Rig {
  // Members are destroyed in reverse order: the manager goes first, while the server and the
  // directory it works with still exist, and the directory goes last.
  brindlow::testing::TempDir root;
  std::shared_ptr<const std::string> archive;
  std::string sha;
  brindlow::testing::LoopbackHttpServer server;
  std::shared_ptr<ModelManager> manager;

  Rig() {
    archive = std::make_shared<std::string>(brindlow::testing::build_tar_gz(
        {brindlow::testing::file_entry_of("pkg/encoder.bin", pseudo_random(PAYLOAD_BYTES - (1u << 20))),
         brindlow::testing::file_entry_of("pkg/vocab.txt", pseudo_random(1u << 20))},
        1));
    // The archive touches the disk only to be hashed by the speech library's own file digest, and
    // is removed again. The digest goes into the catalogue below as the expected value, so it must
    // be known before the catalogue is written.
    brindlow::testing::write_file(root / "archive", *archive);
    sha = brindlow::speech::sha256_file_hex(root / "archive").value();
    fs::remove(root / "archive");
    brindlow::testing::ScriptedAsset asset;
    asset.body = archive;
    asset.chunk_bytes = 1u << 20;
    server.serve("/models/big.tar.gz", asset);

    // The asset_path joined to the base URL set below must give the path served above,
    // /models/big.tar.gz. The raw string is closed and reopened around the digest to splice it in.
    const std::string catalogue = R"({"version": 1, "language_sets": {}, "models": [{
      "id": "big", "name": "Big", "description": "d", "filename": "big", "asset_path": "big.tar.gz",
      "expected_sha256": ")" + sha + R"(", "size_mb": 200, "is_directory": true, "engine_type": "Parakeet",
      "accuracy_score": 0.5, "speed_score": 0.5, "supports_translation": false, "is_recommended": false}]})";
    brindlow::testing::write_file(root / "res" / "model_catalog.json", catalogue);
    brindlow::speech::ModelManagerContext context;
    context.paths = brindlow::AppPaths::under_root(root.path(), root / "res");
    fs::create_directories(context.paths.data_dir);
    context.settings = std::make_shared<NoSettings>();
    context.model_asset_base_url = server.url("/models");
    manager = ModelManager::create(std::move(context)).value();
  }
  fs::path models_dir() const { return manager->models_dir(); }
};

// Built on first use. In registration order that is BM_ReferenceMemcpyAndSha256, which calls it
// ahead of its loop, so packing the archive isn't timed there.
Rig& rig() {
  static Rig instance;
  return instance;
}

void BM_ReferenceMemcpyAndSha256(benchmark::State& state) {
  const std::string& bytes = *rig().archive;
  // Allocated and zeroed once before the loop, so the iterations time the copy and the hash and
  // not the allocation.
  std::string copy(bytes.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(copy.data(), copy.size(), digest, &length, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  // Throughput here and in the other three benchmarks is counted in archive bytes, not unpacked
  // bytes, so the four rates compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReferenceMemcpyAndSha256)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoopbackTransferOnly(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t received = 0;
    brindlow::http::Request request;
    request.url = rig().server.url("/models/big.tar.gz");
    brindlow::http::StreamHandlers handlers;
    // Chunks are counted and dropped, so neither disk writes nor hashing enter this figure. The
    // count is checked against the archive size afterwards, so a short transfer is reported as an
    // error and not as a fast one.
    handlers.on_chunk = [&](std::string_view chunk) {
      received += chunk.size();
      return true;
    };
    auto result = brindlow::http::send_streaming(request, handlers);
    if (result.is_err() || received != rig().archive->size()) state.SkipWithError("transfer failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rig().archive->size()));
}
// Waiting on a socket uses no CPU time, so a rate based on CPU time would come out too high;
// wall-clock time is used instead.
BENCHMARK(BM_LoopbackTransferOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_UnpackOnly(benchmark::State& state) {
  const fs::path file = rig().root / "unpack.tar.gz";
  brindlow::testing::write_file(file, *rig().archive);
  for (auto _ : state) {
    // Clearing the previous tree and opening the file are left out of the timing. The fresh
    // descriptor starts at offset 0, and the empty target makes each pass create all its files
    // again.
    state.PauseTiming();
    const fs::path target = rig().root / "unpacked";
    fs::remove_all(target);
    fs::create_directories(target);
    int fd = ::open(file.c_str(), O_RDONLY);
    state.ResumeTiming();
    auto result = brindlow::speech::extract_archive_safely(fd, target, {1ull << 40, 1u << 20});
    ::close(fd);
    if (result.is_err()) state.SkipWithError(result.error().c_str());
  }
  fs::remove_all(rig().root / "unpacked");
  fs::remove(file);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rig().archive->size()));
}
BENCHMARK(BM_UnpackOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DownloadVerifyUnpack(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // The model unpacked by the previous iteration is removed first, and only then is the manager
    // told to look at the disk again, so its status matches the missing folder when the download
    // starts. Both steps are untimed.
    fs::remove_all(rig().models_dir() / "big");
    rig().manager->update_download_status();
    state.ResumeTiming();
    auto result = rig().manager->download_model("big");
    if (result.is_err()) state.SkipWithError(result.error().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rig().archive->size()));
}
BENCHMARK(BM_DownloadVerifyUnpack)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
