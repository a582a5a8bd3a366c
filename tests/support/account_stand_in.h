#pragma once
// A stand-in for the account service's sign-in refresh, on a loopback port
// chosen free when it starts. Like the real service it accepts only
// POST /auth/refresh with a JSON content type, no Authorization header and
// exactly the body {"refresh_token":"<expected>"}; anything else gets 400
// and its reason is kept in `refusals()`. A valid request gets the scripted
// answer.
//
// Thread-safety: scripting and the logs may be used from any thread.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brindlow::testing {

enum class RefreshAnswer {
  NewPair,       // 200 {"token": new, "refresh_token": new}
  TokenOnly,     // 200 {"token": new}
  BlankToken,    // 200 {"token": "  ", "refresh_token": new}
  Unauthorized,  // 401 with an error object
  Malformed,     // 200 with a body that is not JSON
  Redirect,      // 307 to another path of this server, which would answer NewPair
};

struct AccountRequest {
  std::string method;
  std::string path;
  std::string content_type;
  bool has_authorization = false;
  std::string body;
};

class AccountStandIn {
 public:
  explicit AccountStandIn(std::string expected_refresh_token = "refresh-old");
  ~AccountStandIn();
  AccountStandIn(const AccountStandIn&) = delete;
  AccountStandIn& operator=(const AccountStandIn&) = delete;

  // "http://127.0.0.1:<port>", the base the refresh path is appended to.
  std::string base_url() const;
  void set_answer(RefreshAnswer answer);
  void set_new_session(std::string token, std::string refresh_token);

  // Every request that reached the server, the redirect target included.
  std::vector<AccountRequest> requests() const;
  std::vector<std::string> refusals() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brindlow::testing
