/*
 * Answers token refreshes over HTTP from a background thread, while the test's thread scripts the
 * replies and reads the logs. A refresh is logged first, then checked for content type,
 * Authorization header and body, and only then given the chosen answer. One mutex guards the
 * scripted values and both logs; it is not recursive, so a handler must release it before calling
 * a helper that locks. The constructor adds the routes, binds and only then starts the thread,
 * which the destructor stops and joins.
 */
#include "support/account_stand_in.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

namespace brindlow::testing {

// Lives on the heap behind impl_, so the raw pointer captured by the route handlers stays valid
// until the destructor has joined the thread.
struct AccountStandIn::Impl {
  httplib::Server server;
  std::thread thread;
  // Set before the thread starts and not changed afterwards, so base_url() reads it without the
  // lock.
  int port = 0;
  mutable std::mutex mutex;
  std::string expected_refresh_token;
  RefreshAnswer answer = RefreshAnswer::NewPair;
  std::string new_token = "token-new";
  std::string new_refresh_token = "refresh-new";
  std::vector<AccountRequest> requests;
  std::vector<std::string> refusals;

  AccountRequest record(const httplib::Request& req) {
    AccountRequest r{req.method, req.path, req.get_header_value("Content-Type"), req.has_header("Authorization"),
                     req.body};
    std::lock_guard lock(mutex);
    requests.push_back(r);
    return r;
  }

  void refuse(httplib::Response& res, const std::string& why) {
    {
      std::lock_guard lock(mutex);
      refusals.push_back(why);
    }
    res.status = 400;
    res.set_content(nlohmann::json{{"error", why}}.dump(), "application/json");
  }

  void answer_pair(httplib::Response& res) {
    std::lock_guard lock(mutex);
    res.set_content(nlohmann::json{{"token", new_token}, {"refresh_token", new_refresh_token}}.dump(),
                    "application/json");
  }

  void refresh(const httplib::Request& req, httplib::Response& res) {
    const AccountRequest r = record(req);
    // Matching the prefix lets parameters through, as in "application/json; charset=utf-8".
    if (r.content_type.rfind("application/json", 0) != 0) return refuse(res, "content type is not JSON");
    if (r.has_authorization) return refuse(res, "a refresh carries no Authorization header");
    std::string expected;
    RefreshAnswer chosen;
    {
      std::lock_guard lock(mutex);
      // Bodies are compared as text with this compact dump, so the same JSON with a space after
      // the colon is refused.
      expected = nlohmann::json{{"refresh_token", expected_refresh_token}}.dump();
      // Copied so the lock ends with this block; refuse and answer_pair take it again and would
      // deadlock otherwise.
      chosen = answer;
    }
    if (r.body != expected) return refuse(res, "unexpected body: " + r.body);
    switch (chosen) {
      case RefreshAnswer::NewPair:
        return answer_pair(res);
      case RefreshAnswer::TokenOnly: {
        std::lock_guard lock(mutex);
        res.set_content(nlohmann::json{{"token", new_token}}.dump(), "application/json");
        return;
      }
      case RefreshAnswer::BlankToken: {
        std::lock_guard lock(mutex);
        res.set_content(nlohmann::json{{"token", "  "}, {"refresh_token", new_refresh_token}}.dump(),
                        "application/json");
        return;
      }
      case RefreshAnswer::Unauthorized:
        res.status = 401;
        res.set_content(R"({"error":"invalid_refresh_token"})", "application/json");
        return;
      case RefreshAnswer::Malformed:
        res.set_content("<html>maintenance</html>", "text/html");
        return;
      case RefreshAnswer::Redirect:
        res.status = 307;
        res.set_header("Location", "/moved/auth/refresh");
        return;
    }
  }
};

AccountStandIn::AccountStandIn(std::string expected_refresh_token) : impl_(std::make_unique<Impl>()) {
  impl_->expected_refresh_token = std::move(expected_refresh_token);
  Impl* impl = impl_.get();
  impl->server.Post("/auth/refresh", [impl](const httplib::Request& req, httplib::Response& res) { impl->refresh(req, res); });
  // Logs without checking, so a client that follows the redirect shows up as a second request.
  impl->server.Post("/moved/auth/refresh", [impl](const httplib::Request& req, httplib::Response& res) {
    impl->record(req);
    impl->answer_pair(res);
  });
  impl->server.set_error_handler([impl](const httplib::Request& req, httplib::Response& res) {
    // The handler also runs for the 400 and 401 replies, which refresh has already logged; the
    // test for 404 avoids recording those twice.
    if (res.status == 404) impl->record(req);
  });
  impl->port = impl->server.bind_to_any_port("127.0.0.1");
  if (impl->port <= 0) throw std::runtime_error("account stand-in: no free loopback port");
  // listen_after_bind blocks until the server stops, hence the thread. The wait below keeps the
  // constructor from returning before the server runs.
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  while (!impl->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

AccountStandIn::~AccountStandIn() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string AccountStandIn::base_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void AccountStandIn::set_answer(RefreshAnswer answer) {
  std::lock_guard lock(impl_->mutex);
  impl_->answer = answer;
}

void AccountStandIn::set_new_session(std::string token, std::string refresh_token) {
  // Both values change under one lock, so answer_pair cannot send a new token with an old refresh
  // token.
  std::lock_guard lock(impl_->mutex);
  impl_->new_token = std::move(token);
  impl_->new_refresh_token = std::move(refresh_token);
}

std::vector<AccountRequest> AccountStandIn::requests() const {
  // Returns a copy, which the caller can walk through while the server keeps appending.
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::vector<std::string> AccountStandIn::refusals() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->refusals;
}

}  // namespace brindlow::testing
