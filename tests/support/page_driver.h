#pragma once
// Runs scripts in the pages of the built program, for end-to-end tests of
// the page against the real core. The program is started with the
// test-only library tests/app/page_driver preloaded (`environment()` gives
// the variables); the shipped program itself has no way in for scripts.
//
// A script is the body of an async function and may `await`; what it
// returns comes back as text (a string as it is, anything else as JSON).
// In the main page it has `t`, the helpers of PAGE_HELPERS: controls found
// by the name a person reads (`t.button`, `t.field`), `t.click`, `t.fill`,
// `t.section`, and `t.until`, which waits for the page to change until a
// condition holds, and fails with what the page shows when it never does.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace brindlow::testing {

struct PageAnswer {
  bool ok = false;
  // The result, or why there is none (the script's exception, no such page).
  std::string text;
};

class PageDriver {
 public:
  // The socket is made at `socket` by the program; the folder must exist.
  explicit PageDriver(std::filesystem::path socket);
  ~PageDriver();
  PageDriver(const PageDriver&) = delete;
  PageDriver& operator=(const PageDriver&) = delete;

  // LD_PRELOAD and the socket's name, for the program's environment.
  std::map<std::string, std::optional<std::string>> environment() const;
  // Whether the preloaded library was built.
  static bool available();

  // Runs `body` in the newest page whose address holds `page`. Connects
  // first (the program listens from its first instructions on); an answer
  // that takes longer than `limit` is a failure.
  PageAnswer run(const std::string& page, const std::string& body,
                 std::chrono::seconds limit = std::chrono::seconds(90));
  // The same in the main window's page, with the helpers.
  PageAnswer in_main_page(const std::string& body, std::chrono::seconds limit = std::chrono::seconds(90));

 private:
  bool connect();
  std::filesystem::path socket_;
  int fd_ = -1;
};

}  // namespace brindlow::testing
