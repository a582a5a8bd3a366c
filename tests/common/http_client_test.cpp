/*
 * Runs the HTTP client against a scripted server on the loopback interface and checks what the
 * caller sees. Plain sends return the whole response, while streaming sends pass the head and then
 * the body pieces to handlers that can stop the transfer. An HTTP error status is still a
 * successful result; only failures such as a refused connection, a timeout or an invalid header
 * are errors. The server must be given its paths before a request is sent and must outlive it.
 */
#include "common/http/client.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "support/loopback_http_server.h"

namespace brindlow::http {
namespace {

using testing::LoopbackHttpServer;
using testing::RangeMode;
using testing::ScriptedAsset;

ScriptedAsset asset_of(std::string body) {
  ScriptedAsset asset;
  asset.body = std::make_shared<std::string>(std::move(body));
  return asset;
}

// The letters repeat every 26 bytes, so pieces in the wrong order show up: the first 7000-byte
// chunk starts with 'a', the second with 'g', because 7000 % 26 is 6.
std::string pattern(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>('a' + i % 26);
  return out;
}

// A status without a known phrase, such as 599, gives the bare number with no trailing space.
TEST(HttpReasonPhrases, OwnTableGivesStandardTexts) {
  struct Case {
    int status;
    const char* text;
  } cases[] = {{200, "200 OK"},
               {206, "206 Partial Content"},
               {404, "404 Not Found"},
               {416, "416 Range Not Satisfiable"},
               {503, "503 Service Unavailable"},
               {599, "599"}};
  for (const auto& c : cases) EXPECT_EQ(status_text(c.status), c.text);
}

TEST(HttpHeaders, ValuesWithControlBytesAreInvalid) {
  EXPECT_TRUE(is_valid_header_value("bytes=10-"));
  EXPECT_TRUE(is_valid_header_value("a\tb"));
  EXPECT_FALSE(is_valid_header_value("x\r\nInjected: 1"));
  // The explicit length keeps the NUL inside the string; a plain literal would end at it and test
  // only "a".
  EXPECT_FALSE(is_valid_header_value(std::string("a\0b", 3)));
  EXPECT_FALSE(is_valid_header_value("\x7f"));
}

// A line break in a value could start a header of its own, so the check comes before any
// connection. The request count of 0 covers both sends, the bad value and the bad name.
TEST(HttpHeaders, RequestWithControlByteInAHeaderIsRefusedBeforeSending) {
  LoopbackHttpServer server;
  server.respond_status("/x", 200, "hi");
  Request request;
  request.url = server.url("/x");
  request.headers = {{"X-Token", "abc\r\nHost: evil"}};
  auto response = send(request);
  ASSERT_TRUE(response.is_err());
  EXPECT_EQ(response.error(), "Invalid header value for X-Token");
  request.headers = {{"Bad Name", "v"}};
  EXPECT_TRUE(send(request).is_err());
  EXPECT_EQ(server.request_count("/x"), 0u);
}

// Lookup ignores case. The plain lookup returns the raw bytes, while the text lookup gives nothing
// if any byte is outside visible ASCII, which rules out UTF-8 letters too.
TEST(HttpHeaders, ResponseHeaderTextHidesNonVisibleBytes) {
  Response response;
  response.headers = {{"ETag", "\"v1\""}, {"X-Odd", "a\x01z"}, {"X-High", "caf\xc3\xa9"}};
  EXPECT_EQ(response.header("etag"), "\"v1\"");
  EXPECT_EQ(response.header_text("ETAG"), "\"v1\"");
  EXPECT_EQ(response.header("x-odd"), "a\x01z");
  EXPECT_FALSE(response.header_text("x-odd"));
  EXPECT_FALSE(response.header_text("x-high"));
  EXPECT_FALSE(response.header("missing"));
}

// Scheme and host come back in lower case. Loopback is the whole 127 range, ::1 with or without
// brackets, and the exact name localhost; a longer name that merely starts with it does not count.
TEST(HttpUrls, LoopbackHostsAndSchemes) {
  auto parts = parse_url("HTTPS://Assets.Example.com:8443/models/a.tar.gz");
  ASSERT_TRUE(parts.is_ok());
  EXPECT_EQ(parts->scheme, "https");
  EXPECT_EQ(parts->host, "assets.example.com");
  EXPECT_TRUE(parse_url("not a url").is_err());
  for (auto host : {"localhost", "127.0.0.1", "127.1.2.3", "[::1]", "::1"}) EXPECT_TRUE(is_loopback_host(host)) << host;
  for (auto host : {"128.0.0.1", "example.com", "localhost.example.com", "[::2]", "10.0.0.1"}) {
    EXPECT_FALSE(is_loopback_host(host)) << host;
  }
}

TEST(HttpSend, WholeBodyStatusReasonAndHeaders) {
  LoopbackHttpServer server;
  auto asset = asset_of("hello world");
  asset.etag = "\"tag-1\"";
  server.serve("/file", asset);
  server.respond_status("/missing", 404, "nope");

  Request request;
  request.url = server.url("/file");
  request.headers = {{"X-Probe", "1"}};
  auto response = send(request);
  ASSERT_TRUE(response.is_ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->reason, "OK");
  EXPECT_EQ(response->body, "hello world");
  EXPECT_EQ(response->header_text("etag"), "\"tag-1\"");
  EXPECT_EQ(response->content_length(), 11u);
  EXPECT_EQ(server.requests().at(0).header("x-probe"), "1");

  request.url = server.url("/missing");
  auto missing = send(request);
  // A 404 is an answer from the server, so the result is ok and the status tells the difference.
  ASSERT_TRUE(missing.is_ok());
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->reason, "Not Found");
}

// After a redirect the status, body, headers and effective address all belong to the last
// response.
TEST(HttpSend, FollowsRedirectsAndReportsTheFinalResponse) {
  LoopbackHttpServer server;
  auto asset = asset_of("payload");
  asset.etag = "\"final\"";
  server.serve("/real", asset);
  server.redirect("/hop", "/real", 302);
  Request request;
  request.url = server.url("/hop");
  auto response = send(request);
  ASSERT_TRUE(response.is_ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "payload");
  EXPECT_EQ(response->header_text("etag"), "\"final\"");
  EXPECT_EQ(response->effective_url, server.url("/real"));
  // The first response had this header; finding it here would mean the headers of both hops were
  // mixed.
  EXPECT_FALSE(response->header("location"));

  // With following turned off the 302 itself is the result, and its location is passed on as the
  // server wrote it.
  request.follow_redirects = false;
  auto unfollowed = send(request);
  ASSERT_TRUE(unfollowed.is_ok());
  EXPECT_EQ(unfollowed->status, 302);
  EXPECT_EQ(unfollowed->header("location"), "/real");
}

TEST(HttpSend, ConnectionFailureIsTheClientsText) {
  int port = 0;
  {
    // The inner scope ends the server before the request is made, so nothing listens on the port
    // any more.
    LoopbackHttpServer server;  // a port that was free a moment ago and is closed now
    port = server.port();
  }
  Request request;
  request.url = "http://127.0.0.1:" + std::to_string(port) + "/x";
  auto response = send(request);
  ASSERT_TRUE(response.is_err());
  EXPECT_NE(response.error().find("Couldn't connect to server"), std::string::npos) << response.error();
}

TEST(HttpSend, TimeoutEndsASlowAnswer) {
  LoopbackHttpServer server;
  auto asset = asset_of(pattern(4096));
  // 4096 bytes in pieces of 16 are 256 pieces, about 12.8 s at 50 ms each. The 200 ms limit
  // therefore ends a transfer that is still making progress.
  asset.chunk_bytes = 16;
  asset.chunk_delay = std::chrono::milliseconds(50);
  server.serve("/slow", asset);
  Request request;
  request.url = server.url("/slow");
  request.timeout = std::chrono::milliseconds(200);
  auto response = send(request);
  ASSERT_TRUE(response.is_err());
  EXPECT_NE(response.error().find("Timeout"), std::string::npos) << response.error();
}

// A chunked body announces no length, so the head reports none. The ranged one answers 206 with
// the length of the part, 300'000 - 1000 bytes, and not of the whole file.
TEST(HttpStream, ChunksArriveInOrderForChunkedAndRangedBodies) {
  LoopbackHttpServer server;
  const std::string body = pattern(300'000);
  auto chunked = asset_of(body);
  chunked.chunked = true;
  chunked.chunk_bytes = 7000;
  server.serve("/chunked", chunked);
  server.serve("/ranged", asset_of(body));

  struct Case {
    const char* path;
    std::optional<std::string> range;
    int status;
    std::optional<std::uint64_t> length;
    std::string expected;
  } cases[] = {
      {"/chunked", std::nullopt, 200, std::nullopt, body},
      {"/ranged", "bytes=1000-", 206, body.size() - 1000, body.substr(1000)},
  };
  for (const auto& c : cases) {
    Request request;
    request.url = server.url(c.path);
    if (c.range) request.headers = {{"Range", *c.range}};
    std::string received;
    int heads = 0;
    std::optional<std::uint64_t> length;
    StreamHandlers handlers;
    // Returning true lets the body follow. The head must arrive exactly once for each request.
    handlers.on_head = [&](const Response& head) {
      ++heads;
      EXPECT_EQ(head.status, c.status);
      length = head.content_length();
      return true;
    };
    handlers.on_chunk = [&](std::string_view chunk) {
      received.append(chunk);
      return true;
    };
    auto result = send_streaming(request, handlers);
    ASSERT_TRUE(result.is_ok()) << result.error();
    EXPECT_EQ(result->end, StreamEnd::Completed);
    EXPECT_EQ(heads, 1) << c.path;
    EXPECT_EQ(length, c.length) << c.path;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two bodies of 300'000 bytes.
    EXPECT_TRUE(received == c.expected) << c.path;
  }
}

TEST(HttpStream, HeadHandlerCanStopBeforeAnyChunk) {
  LoopbackHttpServer server;
  server.serve("/file", asset_of(pattern(100'000)));
  Request request;
  request.url = server.url("/file");
  int chunks = 0;
  StreamHandlers handlers;
  // Refusing the head ends the transfer as Stopped, which is an ok result that still carries the
  // head; no body bytes reach the chunk handler.
  handlers.on_head = [](const Response&) { return false; };
  handlers.on_chunk = [&](std::string_view) {
    ++chunks;
    return true;
  };
  auto result = send_streaming(request, handlers);
  ASSERT_TRUE(result.is_ok()) << result.error();
  EXPECT_EQ(result->end, StreamEnd::Stopped);
  EXPECT_EQ(result->head.status, 200);
  EXPECT_EQ(chunks, 0);
}

// Without a body there is no first chunk to trigger the head, yet the handler must still be called
// once. No chunk handler is set.
TEST(HttpStream, EmptyBodyStillDeliversTheHead) {
  LoopbackHttpServer server;
  server.respond_status("/gone", 404);
  Request request;
  request.url = server.url("/gone");
  int heads = 0;
  StreamHandlers handlers;
  handlers.on_head = [&](const Response& head) {
    ++heads;
    EXPECT_EQ(head.status, 404);
    EXPECT_EQ(head.reason, "Not Found");
    return true;
  };
  auto result = send_streaming(request, handlers);
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(heads, 1);
}

TEST(HttpStream, CancelWorksWhileTheServerSendsNothing) {
  LoopbackHttpServer server;
  auto asset = asset_of(pattern(100'000));
  // The server goes silent after 1000 bytes, so no further chunk arrives that could prompt a look
  // at the cancel flag.
  asset.stall_after_bytes = 1000;
  server.serve("/stall", asset);

  // Written by the second thread while the transfer reads it, hence atomic.
  std::atomic<bool> cancel{false};
  std::size_t received = 0;
  Request request;
  request.url = server.url("/stall");
  StreamHandlers handlers;
  handlers.on_chunk = [&](std::string_view chunk) {
    received += chunk.size();
    return true;
  };
  handlers.is_cancelled = [&] { return cancel.load(); };
  std::thread canceller([&] {
    // Cancelling only after the stall makes the byte count below exact. A failed ASSERT here
    // leaves just the thread's function, and the flag then stays false.
    ASSERT_TRUE(server.wait_for_stall(std::chrono::seconds(5)));
    cancel = true;
  });
  const auto started = std::chrono::steady_clock::now();
  auto result = send_streaming(request, handlers);
  // Joined before the first ASSERT, since returning from the test with a joinable thread would end
  // the whole process.
  canceller.join();
  ASSERT_TRUE(result.is_ok()) << result.error();
  EXPECT_EQ(result->end, StreamEnd::Cancelled);
  EXPECT_EQ(received, 1000u);
  // The progress callback runs at least once a second on an idle transfer.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}

}  // namespace
}  // namespace brindlow::http
