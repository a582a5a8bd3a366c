/*
 * Drives ModelManager::download_model against a scripted HTTP server on this machine and checks
 * what is left on disk, in the settings, in the manager's state and in the events sent. A download
 * goes from request to partial file, digest check and, for archives, unpacking into a temporary
 * folder before the model takes its final place. The tests interrupt that path at different
 * points, and what matters most is whether the partial file survives for the next attempt. Time
 * comes from a fake clock, so throttling and stall limits are reached by advancing it.
 */
#include "speech/model_download.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "speech/model_fixture.h"
#include "support/archive_builder.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/loopback_http_server.h"
#include "support/wait.h"

namespace brindlow::speech::model_fixtures {
namespace {

namespace fs = std::filesystem;
using brindlow::testing::ArchiveEntry;
using brindlow::testing::build_tar_gz;
using brindlow::testing::FakeClock;
using brindlow::testing::LoopbackHttpServer;
using brindlow::testing::RangeMode;
using brindlow::testing::ScriptedAsset;
// Short forms for the archive tables below: regular file, directory, symbolic link and hard link.
// They return the entry by value, so a test can still alter it, such as its mode.
ArchiveEntry F(std::string name, std::string content) { return brindlow::testing::file_entry_of(name, content); }
ArchiveEntry D(std::string name) { return brindlow::testing::directory_entry_of(name); }
ArchiveEntry S(std::string name, std::string target) { return brindlow::testing::symlink_entry_of(name, target); }
ArchiveEntry H(std::string name, std::string target) { return brindlow::testing::hardlink_entry_of(name, target); }
using nlohmann::ordered_json;

// Xorshift output, the same for a given seed on each run, and a shorter request is a prefix of a
// longer one. Bytes that vary along the file let a comparison catch a resume at the wrong offset,
// which a constant fill would hide.
std::string bytes_of(std::size_t n, unsigned seed = 1) {
  std::string out(n, '\0');
  // Xorshift stays at zero once its state is zero; the added 1 keeps seed 0 from starting there.
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x);
  }
  return out;
}

// Uses the same hashing function as the tests do, so digests made here prove consistency.
// Sha256OfAKnownText ties that function to a known value.
std::string sha_of(const std::string& bytes) {
  brindlow::testing::TempDir dir;
  brindlow::testing::write_file(dir / "f", bytes);
  return sha256_file_hex(dir / "f").value();
}

// The digest covers the bytes as served: for a folder model that is the archive, not the unpacked
// files.
ordered_json with_sha(ordered_json entry, const std::string& body) {
  entry["expected_sha256"] = sha_of(body);
  return entry;
}

// The file name is the folder to install and the asset path is the archive. The partial file takes
// its name from the former, so model "d" downloads into "d.partial" and not "d.tar.gz.partial".
ordered_json dir_entry(const std::string& id) {
  auto e = file_entry(id);
  e["filename"] = id;
  e["asset_path"] = id + ".tar.gz";
  e["is_directory"] = true;
  return e;
}

// The body sits behind a shared pointer, so copying an asset does not copy megabytes of content.
ScriptedAsset asset_of(std::string body) {
  ScriptedAsset asset;
  asset.body = std::make_shared<std::string>(std::move(body));
  return asset;
}

// The payload is parsed but keeps its member order, so comparing its dump also checks the order in
// which members were sent.
struct Event {
  std::string name;
  nlohmann::ordered_json payload;
};

// Holds the server, settings, clock and event record that a manager works with. The manager's
// callback captures this fixture, so a manager must be gone before the fixture is; the tests keep
// theirs in local variables.
class DownloadTest : public ModelFixture {
 protected:
  std::shared_ptr<ModelManager> start(const std::vector<ordered_json>& catalog, ModelSettings initial = {},
                                      std::string base_url = {}) {
    // The context carries paths and no entries, so the catalogue has to be on disk before the
    // manager is created.
    write_catalog(catalog);
    // Replaced on each call: settings_ belongs to the manager started last.
    settings_ = std::make_shared<MemorySettings>(std::move(initial));
    fs::create_directories(paths().data_dir);
    ModelManagerContext context;
    context.paths = paths();
    context.settings = settings_;
    context.model_asset_base_url = base_url.empty() ? server_.url("/models") : base_url;
    // The event is recorded under the lock, and the lock is dropped before on_event_ runs. A
    // handler may therefore call events() or go back into the manager; with the lock held, reading
    // the events from it would deadlock.
    context.emit = [this](const std::string& name, const std::string& payload) {
      {
        std::lock_guard lock(events_mutex_);
        events_.push_back({name, nlohmann::ordered_json::parse(payload)});
      }
      if (on_event_) on_event_(name);
    };
    context.clock = clock_;
    auto manager = ModelManager::create(std::move(context));
    EXPECT_TRUE(manager.is_ok()) << manager.error();
    return manager.is_ok() ? *manager : nullptr;
  }

  // Returns a copy, so a test can inspect it without holding the lock while a download may still
  // be adding events.
  std::vector<Event> events() const {
    std::lock_guard lock(events_mutex_);
    return events_;
  }
  std::vector<std::string> event_names() const {
    std::vector<std::string> names;
    for (const auto& e : events()) names.push_back(e.name);
    return names;
  }
  std::vector<Event> progress() const {
    std::vector<Event> out;
    for (const auto& e : events()) {
      if (e.name == "model-download-progress") out.push_back(e);
    }
    return out;
  }

  // A download of model "m" whose server sends 30,000 bytes of `body` and
  // then nothing until the test releases it.
  std::shared_ptr<ModelManager> start_stalling_at_30000(const std::string& body) {
    auto stalled = asset_of(body);
    // The stall falls on a chunk boundary: 30 chunks of 1000 bytes make the 30,000.
    stalled.chunk_bytes = 1000;
    stalled.stall_after_bytes = 30'000;
    server_.serve("/models/m.bin", stalled);
    return start({with_sha(file_entry("m"), body)});
  }

  // Until the server holds its stall and `partial` has the bytes sent
  // before it (they may still be on their way).
  void wait_for_stall_at(const fs::path& partial, std::uintmax_t bytes) {
    ASSERT_TRUE(server_.wait_for_stall(std::chrono::seconds(5)));
    ASSERT_TRUE(brindlow::testing::wait_for([&] {
      std::error_code ec;
      // A missing file gives the largest possible value here instead of throwing, so polling
      // simply goes on until the file appears.
      return fs::file_size(partial, ec) == bytes;
    })) << partial << " never held the " << bytes << " bytes sent";
  }

  LoopbackHttpServer server_;
  // Stands still unless a test advances it, so no test depends on how long a transfer really
  // takes.
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  // Mutable because the const readers lock it too.
  mutable std::mutex events_mutex_;
  std::vector<Event> events_;
  std::function<void(const std::string&)> on_event_;
};

TEST_F(DownloadTest, FreshFileDownloadInstallsSelectsAndReports) {
  const std::string body = bytes_of(300'000);
  server_.serve("/models/m.bin", asset_of(body));
  auto manager = start({with_sha(file_entry("m"), body)});
  // Sessions optimised from an earlier copy of the model must not outlive it.
  brindlow::testing::write_file(paths().data_dir / "cache" / "parakeet" / "m" / "m_cpu.opt.ort", "old");

  auto result = manager->download_model("m");
  ASSERT_TRUE(result.is_ok()) << result.error();
  EXPECT_FALSE(fs::exists(paths().data_dir / "cache" / "parakeet" / "m"));
  EXPECT_EQ(brindlow::testing::read_file(models_dir() / "m.bin"), body);
  EXPECT_FALSE(fs::exists(models_dir() / "m.bin.partial"));
  EXPECT_EQ(settings_->read().selected_model, "m");
  auto info = manager->get_model_info("m");
  EXPECT_TRUE(info->is_downloaded);
  EXPECT_FALSE(info->is_downloading);
  EXPECT_FALSE(manager->is_downloading("m"));
  // With no partial file there is nothing to resume, so the request must not ask for a range.
  EXPECT_FALSE(server_.requests().at(0).header("range"));

  auto names = event_names();
  // The minimum is the progress at the start, the progress at the end, and the completion.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names.back(), "model-download-complete");
  EXPECT_EQ(events().back().payload, "m");
  auto p = progress();
  // Compares the raw text to pin the member order and that the percentage is a fractional number
  // even at zero.
  EXPECT_EQ(p.front().payload.dump(), R"({"model_id":"m","downloaded":0,"total":300000,"percentage":0.0})");
  EXPECT_EQ(p.back().payload["downloaded"], 300000);
  EXPECT_EQ(p.back().payload["percentage"], 100.0);
}

TEST_F(DownloadTest, PartialFileResumesWithARangeRequest) {
  const std::string body = bytes_of(200'000);
  server_.serve("/models/m.bin", asset_of(body));
  auto manager = start({with_sha(file_entry("m"), body)});
  // Leaves the first 1234 bytes as an earlier attempt would. They are true bytes of the body;
  // otherwise the digest of the joined file would not fit.
  brindlow::testing::write_file(models_dir() / "m.bin.partial", body.substr(0, 1234));

  ASSERT_TRUE(manager->download_model("m").is_ok());
  EXPECT_EQ(server_.requests().at(0).header("range"), "bytes=1234-");
  EXPECT_EQ(brindlow::testing::read_file(models_dir() / "m.bin"), body);
  auto p = progress();
  EXPECT_EQ(p.front().payload["downloaded"], 1234);
  // The total is the full size, 200,000, and not the 198,766 bytes still to come, so progress
  // continues from where the earlier attempt ended.
  EXPECT_EQ(p.front().payload["total"], 200000);
}

TEST_F(DownloadTest, IgnoredRangeRestartsFromByteZero) {
  const std::string body = bytes_of(100'000);
  auto asset = asset_of(body);
  // The server answers a range request as if no range had been asked for. Appending that answer to
  // the partial would corrupt the file, so the download drops the partial and asks again.
  asset.range = RangeMode::Ignore;
  server_.serve("/models/m.bin", asset);
  auto manager = start({with_sha(file_entry("m"), body)});
  brindlow::testing::write_file(models_dir() / "m.bin.partial", "stale bytes");
  brindlow::testing::LogCapture logs;

  ASSERT_TRUE(manager->download_model("m").is_ok());
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  // "stale bytes" is 11 bytes long, hence the offset 11. The second request carries no range.
  EXPECT_EQ(requests[0].header("range"), "bytes=11-");
  EXPECT_FALSE(requests[1].header("range"));
  EXPECT_EQ(brindlow::testing::read_file(models_dir() / "m.bin"), body);
  EXPECT_TRUE(logs.contains("Server doesn't support range requests for model m, restarting download"));
  // The abandoned first answer sends no progress, so listeners do not see a count of 11 fall back
  // to 0.
  EXPECT_EQ(progress().front().payload["downloaded"], 0);
}

TEST_F(DownloadTest, FailedResponsesKeepThePartialFile) {
  const std::string body = bytes_of(50'000);
  struct Case {
    const char* name;
    std::optional<std::string> expected_etag;
    std::function<void(LoopbackHttpServer&)> script;
    std::string message;
  } cases[] = {
      {"404", std::nullopt, [](LoopbackHttpServer& s) { s.respond_status("/models/m.bin", 404, "no"); },
       "Failed to download model: HTTP 404 Not Found"},
      {"missing etag beats the status", "\"v1\"",
       [](LoopbackHttpServer& s) { s.respond_status("/models/m.bin", 404); }, "Missing ETag header for m"},
      {"control byte in etag", "\"v1\"",
       [&](LoopbackHttpServer& s) {
         auto a = asset_of(body);
         a.etag = "\"v1\x01\"";
         s.serve("/models/m.bin", a);
       },
       "Missing ETag header for m"},
      {"different etag", "\"v1\"",
       [&](LoopbackHttpServer& s) {
         auto a = asset_of(body);
         a.etag = "W/\"v1\"";
         s.serve("/models/m.bin", a);
       },
       "ETag mismatch for m: expected \"v1\", got W/\"v1\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server;
    // The script has to run before the download, since it decides what this case's own server
    // answers.
    c.script(server);
    auto entry = with_sha(file_entry("m"), body);
    if (c.expected_etag) entry["expected_etag"] = *c.expected_etag;
    events_.clear();
    auto manager = start({entry}, {}, server.url("/models"));
    brindlow::testing::write_file(models_dir() / "m.bin.partial", "0123");

    auto result = manager->download_model("m");
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error(), c.message);
    // A refusal says nothing about the bytes already received, so they stay for a later attempt.
    EXPECT_EQ(brindlow::testing::read_file(models_dir() / "m.bin.partial"), "0123");
    EXPECT_FALSE(manager->get_model_info("m")->is_downloading);
    EXPECT_FALSE(manager->is_downloading("m"));
    // Progress starts only once a response has been accepted, so a refused one sends no event.
    EXPECT_TRUE(events().empty());
  }
}

TEST_F(DownloadTest, AServerSendingMoreThanTheCatalogueSizeIsStoppedAndLeavesNothing) {
  // The entries say 1 MiB, so 9 MiB may be written: the catalogue size plus
  // the floor of the margin.
  const std::uint64_t limit = (1ull << 20) + MIN_DOWNLOAD_MARGIN_BYTES;
  // One byte past the limit is the smallest body that must be stopped.
  const std::string oversized = bytes_of(limit + 1);
  const std::string within = bytes_of(limit - 4);
  struct Case {
    const char* name;
    const std::string* body;
    bool chunked;
    std::string earlier_partial;
    std::string message;  // empty: the download succeeds
  } cases[] = {
      {"declared length above the cap", &oversized, false, "",
       "Download of model m refused: the server declares " + std::to_string(limit + 1) +
           " bytes, more than the " + std::to_string(limit) + " bytes allowed for it"},
      {"resumed length that passes the cap with the partial", &oversized, false, oversized.substr(0, 100),
       "Download of model m refused: the server declares " + std::to_string(limit + 1 - 100) +
           " bytes after the first 100, more than the " + std::to_string(limit) + " bytes allowed for it"},
      {"no declared length, body above the cap", &oversized, true, "",
       "Download of model m stopped: the server sent more than the " + std::to_string(limit) +
           " bytes allowed for it"},
      {"no declared length, body within the margin", &within, true, "", ""},
      {"declared length within the margin", &within, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An installed file left by an earlier case would end the next download without a request, and
    // a partial would turn it into a resume.
    fs::remove(models_dir() / "m.bin");
    fs::remove(models_dir() / "m.bin.partial");
    LoopbackHttpServer server;
    auto asset = asset_of(*c.body);
    asset.chunked = c.chunked;
    asset.chunk_bytes = 256 * 1024;
    // Atomic because the server runs the hook while this thread is blocked in download_model.
    std::atomic<std::uintmax_t> largest_partial{0};
    asset.before_chunk = [&] {
      std::error_code ec;
      auto size = fs::file_size(models_dir() / "m.bin.partial", ec);
      if (!ec && size > largest_partial) largest_partial = size;
    };
    server.serve("/models/m.bin", asset);
    // The digest is that of the body actually served, so an oversized body can only fail on its
    // size.
    auto manager = start({with_sha(file_entry("m"), *c.body)}, {}, server.url("/models"));
    if (!c.earlier_partial.empty()) brindlow::testing::write_file(models_dir() / "m.bin.partial", c.earlier_partial);

    auto result = manager->download_model("m");
    // Sampled before each chunk of 256 KiB, this shows that the surplus is not written first and
    // deleted afterwards.
    EXPECT_LE(largest_partial.load(), limit);
    EXPECT_FALSE(manager->is_downloading("m"));
    if (c.message.empty()) {
      ASSERT_TRUE(result.is_ok()) << result.error();
      EXPECT_EQ(fs::file_size(models_dir() / "m.bin"), c.body->size());
      continue;
    }
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error(), c.message);
    // Unlike after a refused response, the partial goes: it belongs to an asset that can never fit
    // the limit.
    EXPECT_FALSE(fs::exists(models_dir() / "m.bin.partial"));
    EXPECT_FALSE(fs::exists(models_dir() / "m.bin"));
    EXPECT_FALSE(manager->get_model_info("m")->is_downloading);
  }
}

TEST_F(DownloadTest, APartialTheServerCannotResumeIsCheckedOnceThenReplaced) {
  const std::string body = bytes_of(40'000);
  std::string same_length_wrong = body;
  // Flips one bit and keeps the length, so only the digest can tell this partial from the real
  // asset.
  same_length_wrong[100] = static_cast<char>(same_length_wrong[100] ^ 1);
  struct Case {
    const char* name;
    std::string partial;
    RangeMode range;
    bool installed_from_partial;  // no second request
  };
  // A refused range may mean that the partial is already complete, so its digest is compared
  // before it is thrown away. The first case asks from byte 40,014 of a 40,000-byte asset. The
  // true prefix of 999 bytes fails the digest of the whole as well and is fetched anew.
  const Case cases[] = {
      {"longer than the asset", body + "trailing bytes", RangeMode::Honour, false},
      {"the asset's length, wrong bytes", same_length_wrong, RangeMode::Honour, false},
      {"the whole asset", body, RangeMode::Honour, true},
      {"a true prefix the server will not resume", body.substr(0, 999), RangeMode::Refuse, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server;
    auto asset = asset_of(body);
    asset.range = c.range;
    server.serve("/models/m.bin", asset);
    events_.clear();
    auto manager = start({with_sha(file_entry("m"), body)}, {}, server.url("/models"));
    brindlow::testing::write_file(models_dir() / "m.bin.partial", c.partial);
    brindlow::testing::LogCapture logs;

    auto result = manager->download_model("m");
    ASSERT_TRUE(result.is_ok()) << result.error();
    EXPECT_EQ(brindlow::testing::read_file(models_dir() / "m.bin"), body);
    EXPECT_FALSE(fs::exists(models_dir() / "m.bin.partial"));
    const auto requests = server.requests();
    // One request means the partial was installed as it stood; two mean that the asset was fetched
    // again, the second time without a range.
    ASSERT_EQ(requests.size(), c.installed_from_partial ? 1u : 2u);
    EXPECT_EQ(requests[0].header("range"), "bytes=" + std::to_string(c.partial.size()) + "-");
    if (!c.installed_from_partial) {
      EXPECT_FALSE(requests[1].header("range"));
      EXPECT_TRUE(logs.contains("is not the start of the asset, starting over"));
    } else {
      EXPECT_TRUE(logs.contains("is already complete (40000 bytes), installing it"));
    }
    EXPECT_EQ(events().back().name, "model-download-complete");
    // Otherwise the next case would find the model installed and send no request.
    fs::remove(models_dir() / "m.bin");
  }
}

TEST_F(DownloadTest, MatchingEtagThroughARedirectHopPasses) {
  const std::string body = bytes_of(40'000);
  auto asset = asset_of(body);
  asset.etag = "\"v7\"";
  server_.serve("/cdn/m.bin", asset);
  // The ETag belongs to the asset behind the redirect, so the check has to look at the final
  // response.
  server_.redirect("/models/m.bin", "/cdn/m.bin");
  auto entry = with_sha(file_entry("m"), body);
  entry["expected_etag"] = "\"v7\"";
  auto manager = start({entry});
  auto result = manager->download_model("m");
  ASSERT_TRUE(result.is_ok()) << result.error();
  EXPECT_EQ(brindlow::testing::read_file(models_dir() / "m.bin"), body);
}

TEST_F(DownloadTest, ChunkedBodyWithoutLengthReportsZeroThenHundredPercent) {
  const std::string body = bytes_of(150'000);
  auto asset = asset_of(body);
  asset.chunked = true;
  asset.chunk_bytes = 10'000;
  // Moves the clock by the throttle interval at each chunk, so that progress events in
  // mid-transfer are due and can be inspected.
  asset.before_chunk = [this] { clock_->advance(std::chrono::milliseconds(100)); };
  // A short real pause makes it likely that chunks arrive in separate reads; chunks read together
  // would share one event.
  asset.chunk_delay = std::chrono::milliseconds(5);
  server_.serve("/models/m.bin", asset);
  auto manager = start({with_sha(file_entry("m"), body)});
  ASSERT_TRUE(manager->download_model("m").is_ok());
  auto p = progress();
  ASSERT_GE(p.size(), 3u);
  // Without a declared length the total is sent as 0 and the percentage held at 0. The last event
  // is left out because it reports 100. Writing the bound as i + 1 avoids an unsigned wrap on an
  // empty list.
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    EXPECT_EQ(p[i].payload["total"], 0);
    EXPECT_EQ(p[i].payload["percentage"], 0.0);
  }
  EXPECT_EQ(p.back().payload["downloaded"], 150000);
  EXPECT_EQ(p.back().payload["percentage"], 100.0);
}

TEST_F(DownloadTest, ProgressIsThrottledToOneEventPerHundredMilliseconds) {
  const std::string body = bytes_of(50'000);
  // Clock still: only the first and the final event.
  {
    auto asset = asset_of(body);
    asset.chunk_bytes = 1000;
    server_.serve("/models/still.bin", asset);
  }
  // Clock 100 ms further at every chunk: one event per chunk but the first.
  {
    auto asset = asset_of(body.substr(0, 5000));
    asset.chunk_bytes = 1000;
    asset.chunk_delay = std::chrono::milliseconds(20);
    asset.before_chunk = [this] { clock_->advance(std::chrono::milliseconds(100)); };
    server_.serve("/models/paced.bin", asset);
  }
  auto manager = start({with_sha(file_entry("still"), body), with_sha(file_entry("paced"), body.substr(0, 5000))});
  ASSERT_TRUE(manager->download_model("still").is_ok());
  // Fifty chunks at one instant still give just two events, which shows that the throttle goes by
  // the clock and not by chunks.
  EXPECT_EQ(progress().size(), 2u);
  events_.clear();
  ASSERT_TRUE(manager->download_model("paced").is_ok());
  // First, one per chunk 2..5, final; a loaded machine may hand two chunks
  // over in one read, which then make one event.
  EXPECT_LE(progress().size(), 6u);
  // Six events arise when the five chunks are read separately; the lower bound leaves room for two
  // merged reads.
  EXPECT_GE(progress().size(), 4u);
}

TEST_F(DownloadTest, CancelLeavesThePartialFileForTheNextAttempt) {
  const std::string body = bytes_of(120'000);
  auto manager = start_stalling_at_30000(body);

  // download_model blocks this thread until it ends, so the cancel has to come from another one.
  // The stall guarantees that the first download is still running when the second is tried.
  std::thread canceller([&] {
    wait_for_stall_at(models_dir() / "m.bin.partial", 30'000);
    // A second download of the same model must not start meanwhile.
    auto second = manager->download_model("m");
    ASSERT_TRUE(second.is_err());
    EXPECT_EQ(second.error(), "Model is already downloading: m");
    EXPECT_TRUE(manager->raise_cancel_flag("m"));
  });
  auto result = manager->download_model("m");
  canceller.join();
  // A cancelled download returns success: stopping at the user's wish is no error. What tells it
  // apart is the missing completion event and the missing model file.
  ASSERT_TRUE(result.is_ok()) << result.error();
  EXPECT_EQ(fs::file_size(models_dir() / "m.bin.partial"), 30'000u);
  EXPECT_FALSE(fs::exists(models_dir() / "m.bin"));
  EXPECT_EQ(event_names().back(), "model-download-progress");
  EXPECT_FALSE(manager->is_downloading("m"));
  // Selection follows installation, so a cancelled download must not select the model.
  EXPECT_EQ(settings_->read().selected_model, "");

  // Lets the server finish its held response before the next attempt asks for the remaining 90,000
  // bytes.
  server_.release_stall();
  ASSERT_TRUE(manager->download_model("m").is_ok());
  EXPECT_EQ(server_.requests().back().header("range"), "bytes=30000-");
  EXPECT_EQ(brindlow::testing::read_file(models_dir() / "m.bin"), body);
}

TEST_F(DownloadTest, AServerThatStopsSendingEndsTheDownloadAfterAMinuteKeepingThePartialFile) {
  const std::string body = bytes_of(120'000);
  auto manager = start_stalling_at_30000(body);

  std::thread clock_hand([&] {
    // The bytes must have landed before the clock jumps. If some arrived after the jump, the
    // silence would be counted from them, and as the clock does not move again the limit would not
    // be reached.
    wait_for_stall_at(models_dir() / "m.bin.partial", 30'000);
    // A minute of silence on the download's clock; the transfer is polled
    // about once a second while nothing arrives.
    clock_->advance(DOWNLOAD_STALL_LIMIT);
  });
  brindlow::testing::LogCapture logs;
  auto result = manager->download_model("m");
  clock_hand.join();
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error(), download_stalled_message("m"));
  // The line above ties the result to the function that makes the message; this one pins the
  // wording itself.
  EXPECT_EQ(result.error(), "Download of model m stopped: the server sent nothing for 60 seconds. What was received "
                            "is kept, and the next download continues from there");
  EXPECT_TRUE(logs.contains(result.error()));
  // A stall ends in an error where a cancel does not, but it keeps the partial in the same way.
  EXPECT_EQ(fs::file_size(models_dir() / "m.bin.partial"), 30'000u);
  EXPECT_FALSE(manager->is_downloading("m"));

  server_.release_stall();
  ASSERT_TRUE(manager->download_model("m").is_ok());
  EXPECT_EQ(server_.requests().back().header("range"), "bytes=30000-");
  EXPECT_EQ(brindlow::testing::read_file(models_dir() / "m.bin"), body);
}

TEST_F(DownloadTest, CancelSeenAtAChunkLeavesThatChunkUnwritten) {
  const std::string body = bytes_of(64'000);
  server_.serve("/models/m.bin", asset_of(body));
  auto manager = start({with_sha(file_entry("m"), body)});
  // Raises the flag from inside the first progress event, which is sent before the first chunk is
  // written. The download must look at the flag again before writing, so the partial exists but
  // stays empty. This works because the handler runs without the event lock.
  on_event_ = [&](const std::string& name) {
    if (name == "model-download-progress") manager->raise_cancel_flag("m");
  };
  ASSERT_TRUE(manager->download_model("m").is_ok());
  EXPECT_EQ(fs::file_size(models_dir() / "m.bin.partial"), 0u);
  EXPECT_EQ(event_names(), std::vector<std::string>{"model-download-progress"});
}

TEST_F(DownloadTest, DigestChecks) {
  const std::string body = bytes_of(10'000);
  const std::string good = sha_of(body);
  std::string upper = good;
  // The cast matters because toupper is undefined for a negative char value.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::optional<std::string> expected;
    std::string message;  // empty: accepted
  } cases[] = {
      {"  " + upper + " ", ""},
      {good.substr(1), "Model 'm' has an invalid expected_sha256 value"},
      {good + "0", "Model 'm' has an invalid expected_sha256 value"},
      {good.substr(1) + "g", "Model 'm' has an invalid expected_sha256 value"},
      {std::string(64, '0'), "SHA-256 mismatch for m: expected " + std::string(64, '0') + ", got " + good},
      {std::nullopt, "Model 'm' is missing expected_sha256"},
  };
  server_.serve("/models/m.bin", asset_of(body));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto entry = file_entry("m");
    if (c.expected) entry["expected_sha256"] = *c.expected;
    auto manager = start({entry});
    // The accepted first case installs the model, and with it in place the later cases would
    // succeed without checking a digest.
    fs::remove(models_dir() / "m.bin");
    auto result = manager->download_model("m");
    if (c.message.empty()) {
      EXPECT_TRUE(result.is_ok()) << result.error();
    } else {
      ASSERT_TRUE(result.is_err());
      EXPECT_EQ(result.error(), c.message);
      // Bytes that failed the check must not remain, or the next attempt would resume on top of
      // them.
      EXPECT_FALSE(fs::exists(models_dir() / "m.bin.partial"));
      EXPECT_FALSE(fs::exists(models_dir() / "m.bin"));
    }
  }
}

TEST_F(DownloadTest, Sha256OfAKnownText) {
  brindlow::testing::write_file(root_ / "abc", "abc");
  // The published SHA-256 test value for "abc". It is independent of the code here, and it also
  // pins lower-case output.
  EXPECT_EQ(sha256_file_hex(root_ / "abc").value(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(DownloadTest, InstalledModelsNeedNoRequest) {
  struct Case {
    const char* name;
    ordered_json entry;
    std::function<void(const fs::path&)> lay_out;
  } cases[] = {
      {"file", file_entry("m"), [](const fs::path& d) { brindlow::testing::write_file(d / "m.bin", "x"); }},
      {"sealed file", file_entry("m"), [](const fs::path& d) { brindlow::testing::write_file(d / "m.bin.vtenc", "x"); }},
      {"folder", dir_entry("d"), [](const fs::path& d) { fs::create_directories(d / "d"); }},
      {"sealed folder", dir_entry("d"), [](const fs::path& d) { brindlow::testing::write_file(d / "d.vtbundle", "x"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    auto manager = start({c.entry});
    // The files appear after the manager was created, so download_model has to look at the disk
    // and cannot rely on what it found at start.
    c.lay_out(models_dir());
    const std::string id = c.entry["id"];
    const std::string partial = std::string(c.entry["filename"]) + ".partial";
    // A partial beside an installed model has no further use, and the call removes it even though
    // it downloads nothing.
    brindlow::testing::write_file(models_dir() / partial, "left over");
    ASSERT_TRUE(manager->download_model(id).is_ok());
    EXPECT_FALSE(fs::exists(models_dir() / partial));
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(manager->is_downloading(id));
    fs::remove_all(models_dir());
    fs::create_directories(models_dir());
  }
  EXPECT_EQ(server_.requests().size(), 0u);
}

TEST_F(DownloadTest, RefusesPlainHttpOutsideThisMachineAndEntriesWithoutUrl) {
  auto custom = file_entry("c");
  custom.erase("asset_path");
  custom["is_custom"] = true;
  // The other tests use plain http too, but against a server on this machine, for which it is
  // allowed.
  auto manager = start({file_entry("m"), custom}, {}, "http://assets.example.com/models");
  auto plain = manager->download_model("m");
  ASSERT_TRUE(plain.is_err());
  EXPECT_EQ(plain.error(), "Model download URL must use https: http://assets.example.com/models/m.bin");
  // A known model without an address and an unknown id are told apart by their messages.
  EXPECT_EQ(manager->download_model("c").error(), "No download URL for model");
  EXPECT_EQ(manager->download_model("nope").error(), "Model not found: nope");
  EXPECT_FALSE(manager->is_downloading("m"));
  // An installed model needs no request, so its address is not judged.
  brindlow::testing::write_file(models_dir() / "m.bin", "x");
  EXPECT_TRUE(manager->download_model("m").is_ok());
}

// A build without a model server names a reserved host that can never
// resolve: the download is refused before any request, with the reason and
// the folder to install by hand, and leaves the slot free.
TEST_F(DownloadTest, RefusesAPlaceholderServerAtOnceAndSaysWhereTheFilesGo) {
  // Both hosts use https, so the scheme check cannot be what refuses them. One has "invalid" as
  // its last label and the other as its whole name, and both forms must be recognised.
  for (const char* base : {"https://cloud.brindlow.invalid/models", "https://invalid/models"}) {
    SCOPED_TRACE(base);
    auto manager = start({file_entry("m")}, {}, base);
    auto refused = manager->download_model("m");
    ASSERT_TRUE(refused.is_err());
    EXPECT_EQ(refused.error().rfind("This build has no model server, so the model cannot be downloaded.", 0), 0u)
        << refused.error();
    // The message has to carry the full target path, since installing by hand depends on it.
    EXPECT_NE(refused.error().find((models_dir() / "m.bin").string()), std::string::npos) << refused.error();
    EXPECT_FALSE(manager->is_downloading("m"));
    EXPECT_TRUE(events().empty());
  }
  EXPECT_EQ(server_.requests().size(), 0u);
}

// ---------------------------------------------------------------- archives

struct ArchiveCase {
  const char* name;
  std::vector<ArchiveEntry> entries;
  std::vector<std::string> installed;  // relative paths expected in the model folder
  std::vector<std::string> absent;
};

TEST_F(DownloadTest, ArchiveLayoutsChooseTheirContentRoot) {
  // A single top folder is taken as the content root and stripped, even with loose files beside
  // it, which are then dropped. With two top folders, or none, the archive is installed as it is.
  // A "." or a doubled slash within a path is smoothed out, while a leading "./" is refused in the
  // next test.
  const ArchiveCase cases[] = {
      {"one top folder",
       {D("pkg/"), F("pkg/a.txt", "A"), F("pkg/sub/b.txt", "B")},
       {"a.txt", "sub/b.txt"},
       {"pkg"}},
      {"flat", {F("a.txt", "A"), F("b.txt", "B")}, {"a.txt", "b.txt"}, {}},
      {"two top folders", {F("x/a.txt", "A"), F("y/b.txt", "B")}, {"x/a.txt", "y/b.txt"}, {}},
      {"folder beside loose files", {F("pkg/a.txt", "A"), F("README", "r")}, {"a.txt"}, {"README", "pkg"}},
      {"dots inside names", {F("pkg/./a.txt", "A"), F("pkg//b.txt", "B")}, {"a.txt", "b.txt"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    const std::string archive = build_tar_gz(c.entries);
    LoopbackHttpServer server;
    server.serve("/models/d.tar.gz", asset_of(archive));
    auto manager = start({with_sha(dir_entry("d"), archive)}, {}, server.url("/models"));
    auto result = manager->download_model("d");
    ASSERT_TRUE(result.is_ok()) << result.error();
    for (const auto& path : c.installed) EXPECT_TRUE(fs::is_regular_file(models_dir() / "d" / path)) << path;
    for (const auto& path : c.absent) EXPECT_FALSE(fs::exists(models_dir() / "d" / path)) << path;
    EXPECT_FALSE(fs::exists(models_dir() / "d.extracting"));
    // Neither name may remain: the first is the one a partial named after the asset path would
    // have, the second the one in use.
    EXPECT_FALSE(fs::exists(models_dir() / "d.tar.gz.partial"));
    EXPECT_FALSE(fs::exists(models_dir() / "d.partial"));
    EXPECT_FALSE(manager->is_extracting("d"));
    auto names = event_names();
    ASSERT_GE(names.size(), 5u);
    // The order is part of the contract: completion of the download is announced after unpacking
    // has ended, and the last progress event comes before unpacking starts.
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"model-extraction-started", "model-extraction-completed",
                                        "model-download-complete"}));
    EXPECT_EQ(names[names.size() - 4], "model-download-progress");
    fs::remove_all(models_dir());
    fs::create_directories(models_dir());
  }
}

TEST_F(DownloadTest, UnsafeArchivesInstallNothing) {
  // The messages below belong to these cases by index, so the two tables must be kept in step. The
  // path is judged before the kind of entry, which is why "../link" is reported as an unsafe path
  // and not as a link.
  const ArchiveCase cases[] = {
      {"dot slash", {F("./x", "X")}, {}, {}},
      {"absolute", {F("/x", "X")}, {}, {}},
      {"dot dot", {F("x/../y", "Y")}, {}, {}},
      {"symlink", {F("a.txt", "A"), S("link", "/etc/passwd")}, {}, {}},
      {"hardlink", {F("a.txt", "A"), H("hard", "a.txt")}, {}, {}},
      {"unsafe link", {S("../link", "/etc")}, {}, {}},
  };
  const char* messages[] = {
      "Failed to extract archive: archive contains an unsafe path './x'",
      "Failed to extract archive: archive contains an unsafe path '/x'",
      "Failed to extract archive: archive contains an unsafe path 'x/../y'",
      "Failed to extract archive: archive contains unsupported link entry 'link'",
      "Failed to extract archive: archive contains unsupported link entry 'hard'",
      "Failed to extract archive: archive contains an unsafe path '../link'",
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    events_.clear();
    const std::string archive = build_tar_gz(c.entries);
    LoopbackHttpServer server;
    server.serve("/models/d.tar.gz", asset_of(archive));
    auto manager = start({with_sha(dir_entry("d"), archive)}, {}, server.url("/models"));
    auto result = manager->download_model("d");
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error(), messages[i]);
    // In the link cases a.txt comes first and is harmless. It must vanish as well, because an
    // archive is installed whole or not at all.
    EXPECT_FALSE(fs::exists(models_dir() / "d"));
    EXPECT_FALSE(fs::exists(models_dir() / "d.extracting"));
    EXPECT_FALSE(fs::exists(root_ / "x"));
    // The archive matched its digest and only its content was refused, so the partial is kept.
    EXPECT_TRUE(fs::exists(models_dir() / "d.partial"));
    EXPECT_FALSE(manager->is_extracting("d"));
    EXPECT_FALSE(manager->get_model_info("d")->is_downloading);
    auto all = events();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().name, "model-extraction-failed");
    // Compares the text so that the member order, the error before the model id, is checked too.
    EXPECT_EQ(all.back().payload.dump(),
              ordered_json({{"error", messages[i]}, {"model_id", "d"}}).dump());
    fs::remove_all(models_dir());
    fs::create_directories(models_dir());
  }
}

TEST_F(DownloadTest, UnpackingAcceptsOnlyFilesAndFoldersWithinItsLimits) {
  using Kind = ArchiveEntry::Kind;
  ArchiveEntry locked = D("pkg/locked/");
  // Applied literally, mode 0 would keep a.txt from being written into this folder and leave the
  // model unreadable.
  locked.mode = 0;
  ArchiveEntry unreadable = F("pkg/locked/a.txt", "A");
  unreadable.mode = 0;
  std::vector<ArchiveEntry> many;
  // The bound is inclusive, so this makes 10,001 entries, one more than allowed. They are empty,
  // so the size limit plays no part.
  for (int i = 0; i <= 10'000; ++i) many.push_back(F("f" + std::to_string(i), ""));
  // The catalogue says 1 MB: the floor of 64 MiB applies. Zeros compress
  // about a thousandfold, so 65 MiB travel in a small archive.
  const std::string big(65u << 20, '\0');
  struct Case {
    const char* name;
    std::vector<ArchiveEntry> entries;
    std::string message;  // "" when it installs
  };
  const Case cases[] = {
      {"fifo", {F("a.txt", "A"), brindlow::testing::special_entry_of("pipe", Kind::Fifo)},
       "Failed to extract archive: archive contains unsupported entry 'pipe'"},
      {"device", {brindlow::testing::special_entry_of("null", Kind::CharDevice)},
       "Failed to extract archive: archive contains unsupported entry 'null'"},
      {"too many entries", many, "Failed to extract archive: archive holds more than 10000 entries"},
      {"too large", {F("pkg/zeros.bin", big)}, "Failed to extract archive: archive unpacks to more than 67108864 bytes"},
      {"modes from the archive are not kept", {D("pkg/"), locked, unreadable}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    const std::string archive = build_tar_gz(c.entries, 1);
    LoopbackHttpServer server;
    server.serve("/models/d.tar.gz", asset_of(archive));
    auto manager = start({with_sha(dir_entry("d"), archive)}, {}, server.url("/models"));
    // When the extraction is reported done, the folder is in place and the
    // partial already gone.
    std::optional<bool> partial_at_completion;
    on_event_ = [&](const std::string& name) {
      if (name == "model-extraction-completed") partial_at_completion = fs::exists(models_dir() / "d.partial");
    };
    auto result = manager->download_model("d");
    // The handler refers to a local of this loop pass and must not outlive it.
    on_event_ = nullptr;
    if (c.message.empty()) {
      ASSERT_TRUE(result.is_ok()) << result.error();
      EXPECT_EQ(partial_at_completion, std::optional<bool>(false));
      // Folders get 0700 and files 0600 whatever the archive says, so the owner can use and remove
      // them.
      EXPECT_EQ(fs::status(models_dir() / "d" / "locked").permissions(), fs::perms::owner_all);
      EXPECT_EQ(fs::status(models_dir() / "d" / "locked" / "a.txt").permissions(),
                fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_FALSE(fs::exists(models_dir() / "d.partial"));
    } else {
      ASSERT_TRUE(result.is_err());
      EXPECT_EQ(result.error(), c.message);
      EXPECT_FALSE(fs::exists(models_dir() / "d"));
      EXPECT_FALSE(fs::exists(models_dir() / "d.extracting"));
      EXPECT_FALSE(fs::exists(root_ / "pipe"));
    }
    fs::remove_all(models_dir());
    fs::create_directories(models_dir());
  }
}

TEST_F(DownloadTest, InvalidUnpackedModelIsRemovedAndARetryReusesTheCompletePartial) {
  // A Parakeet folder must hold its five files; this archive lacks them.
  const std::string archive = build_tar_gz({F("pkg/config.json", "{\"a\": 1}")});
  server_.serve("/models/parakeet-v3-int8.tar.gz", asset_of(archive));
  auto manager = start({with_sha(parakeet_entry(), archive)});
  // The path in the message lies inside the ".extracting" folder: the files are validated before
  // they are moved into place, so an invalid model does not appear under its final name.
  const std::string expected =
      "Extracted model files are invalid for 'parakeet-tdt-0.6b-v3-multilingual': missing required file "
      "'encoder-model.int8.onnx' in " +
      (models_dir() / "parakeet-tdt-0.6b-v3-int8.extracting" / "pkg").string();

  auto first = manager->download_model("parakeet-tdt-0.6b-v3-multilingual");
  ASSERT_TRUE(first.is_err());
  EXPECT_EQ(first.error(), expected);
  EXPECT_FALSE(fs::exists(models_dir() / "parakeet-tdt-0.6b-v3-int8"));
  // The archive stays byte for byte, as it passed its digest; the retry below depends on it.
  EXPECT_EQ(brindlow::testing::read_file(models_dir() / "parakeet-tdt-0.6b-v3-int8.partial"), archive);
  EXPECT_EQ(events().back().name, "model-extraction-failed");

  events_.clear();
  auto retry = manager->download_model("parakeet-tdt-0.6b-v3-multilingual");
  ASSERT_TRUE(retry.is_err());
  EXPECT_EQ(retry.error(), expected);  // not "HTTP 416": the server's refusal shows the partial complete
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The retry asks for bytes from the end of the file on. The server refuses, the digest shows the
  // partial complete, and unpacking starts again without another transfer, which is why just one
  // progress event follows.
  EXPECT_EQ(requests[1].header("range"), "bytes=" + std::to_string(archive.size()) + "-");
  EXPECT_EQ(event_names(), (std::vector<std::string>{"model-download-progress", "model-extraction-started",
                                                     "model-extraction-failed"}));
}

TEST_F(DownloadTest, InvalidInstalledFolderIsDownloadedAgainFromByteZero) {
  const std::string archive = build_tar_gz({F("pkg/config.json", "{}")});
  server_.serve("/models/parakeet-v3-int8.tar.gz", asset_of(archive));
  auto manager = start({with_sha(parakeet_entry(), archive)});
  fs::create_directories(models_dir() / "parakeet-tdt-0.6b-v3-int8");
  brindlow::testing::write_file(models_dir() / "parakeet-tdt-0.6b-v3-int8" / "old", "x");
  // This partial must be discarded along with the invalid folder; a resume would show as
  // "bytes=3-" in the first request.
  brindlow::testing::write_file(models_dir() / "parakeet-tdt-0.6b-v3-int8.partial", "xyz");
  brindlow::testing::LogCapture logs;
  (void)manager->download_model("parakeet-tdt-0.6b-v3-multilingual");
  EXPECT_TRUE(logs.contains("Existing model files are invalid for 'parakeet-tdt-0.6b-v3-multilingual', removing and re-downloading"));
  EXPECT_FALSE(server_.requests().at(0).header("range"));
}

}  // namespace
}  // namespace brindlow::speech::model_fixtures
