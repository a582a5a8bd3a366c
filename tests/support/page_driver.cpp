/*
 * Runs JavaScript inside the pages of a program under test, over a Unix socket. The program has to
 * be started with the variables from `environment`, which preload the driver library and name the
 * socket; the connection is then made on the first `run` and kept for later ones. A request is the
 * page, a newline, the script and a NUL; the answer is a status word, a newline, the value and a
 * NUL. `in_main_page` adds the `t` helpers and turns the script's result into text.
 */
#include "support/page_driver.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "support/build_paths.h"

namespace brindlow::testing {
namespace {

// The helpers every script in the main page gets as `t`. Controls are
// found as a person finds them, by what they read on the screen; a name
// that fits none or several fails at once, with the names there are.
constexpr const char* PAGE_HELPERS = R"JS(
const t = (() => {
  const name_of = (e) => (e.getAttribute("aria-label") || e.textContent || "").trim().replace(/\s+/g, " ");
  const shown = (e) => e.isConnected && !e.closest("[hidden]") && e.getClientRects().length > 0;
  const all = (selector, within = document) => [...within.querySelectorAll(selector)].filter(shown);
  const one = (what, found, names) => {
    if (found.length === 1) return found[0];
    throw new Error(`${found.length} ${what}; there are: ${names.join(" | ")}`);
  };
  function button(name, within = document) {
    const buttons = all("button", within);
    return one(`buttons named "${name}"`, buttons.filter((b) => name_of(b) === name), buttons.map(name_of));
  }
  function field(label, within = document) {
    const labels = all("label", within);
    const found = labels.filter((l) => name_of(l) === label && l.control).map((l) => l.control);
    for (const e of all("input[aria-label], select[aria-label], textarea[aria-label]", within)) {
      if (e.getAttribute("aria-label") === label) found.push(e);
    }
    return one(`fields labelled "${label}"`, found, labels.map(name_of));
  }
  function click(e) {
    e.scrollIntoView({ block: "center" });
    e.click();
    return e;
  }
  function fill(e, value) {
    e.focus();
    e.value = value;
    e.dispatchEvent(new Event("input", { bubbles: true }));
    e.dispatchEvent(new Event("change", { bubbles: true }));
    return e;
  }
  // Resolves with the first truthy answer of `test`, asked now, after each
  // change of the page, and every tenth of a second: a field's value set by
  // script (a file's text put into a textarea) changes no node, so no
  // mutation would ever ask again.
  function until(what, test, ms = 30000) {
    return new Promise((resolve, reject) => {
      let done = false;
      const finish = () => { done = true; observer.disconnect(); clearTimeout(timer); clearInterval(poll); };
      const poll = setInterval(() => check(), 100);
      const check = () => {
        if (done) return;
        let value;
        try { value = test(); } catch { value = undefined; }
        if (value) { finish(); resolve(value); }
      };
      const observer = new MutationObserver(check);
      observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
      const timer = setTimeout(() => {
        finish();
        reject(new Error(`timed out waiting for ${what}; the page shows:\n${document.body.innerText.slice(0, 3000)}`));
      }, ms);
      check();
    });
  }
  // The failures and notices; the one-time notes that sit beside them are no failure.
  const messages = () => all("#messages li:not(.note)").map(name_of);
  const message = (text) => until(`the message "${text}"`, () => messages().find((m) => m.includes(text)));
  async function section(id) {
    click(document.querySelector(`nav [data-section="${id}"]`));
    await until(`the section ${id}`, () =>
      document.querySelector(`nav [aria-current=page][data-section="${id}"]`) && all("#section .group").length > 0);
  }
  // Where a control is in the window, for a real click of the pointer. A
  // click there must reach the control, not a message laid over it (the
  // messages float at the bottom of the window): the control is scrolled to
  // the middle, else to the top, and a control still covered is an error
  // that names what covers it rather than a click that silently misses.
  function where(e) {
    let covering = null;
    for (const block of ["center", "start"]) {
      e.scrollIntoView({ block });
      const box = e.getBoundingClientRect();
      const x = Math.round(box.left + box.width / 2);
      const y = Math.round(box.top + box.height / 2);
      const top = document.elementFromPoint(x, y);
      if (top && (top === e || e.contains(top))) return `${x} ${y}`;
      covering = top;
    }
    throw new Error(`${name_of(e)} is covered by ${covering ? covering.outerHTML.slice(0, 200) : "nothing on the page"}`);
  }
  return { name_of, all, button, field, click, fill, until, messages, message, section, where };
})();
)JS";

// True at the NUL; false at the end of the stream or of `limit` (`ended`
// says which).
bool read_until_nul(int fd, std::string& into, std::chrono::seconds limit, bool& ended) {
  ended = false;
  // One deadline for the whole answer, so a reply trickling in does not extend the wait.
  const auto until = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // Must return before `poll`, which takes a negative timeout as waiting forever.
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A read error counts as the end of the stream, just like a closed connection.
    if (n <= 0) {
      ended = true;
      return false;
    }
    for (ssize_t i = 0; i < n; ++i) {
      // Whatever follows the NUL in the same buffer is dropped. That fits an exchange where one
      // request is sent and its single answer awaited before the next.
      if (buffer[i] == '\0') return true;
      into.push_back(buffer[i]);
    }
  }
}

std::string page_driver_library() { return std::string(BRINDLOW_BINARY_DIR) + "/tests/libbrindlow_page_driver.so"; }

}  // namespace

PageDriver::PageDriver(std::filesystem::path socket) : socket_(std::move(socket)) {}

PageDriver::~PageDriver() {
  if (fd_ >= 0) ::close(fd_);
}

// Checks only that the library was built, which lets a test decide whether to run before it starts
// a program.
bool PageDriver::available() { return std::filesystem::exists(page_driver_library()); }

std::map<std::string, std::optional<std::string>> PageDriver::environment() const {
  return {{"LD_PRELOAD", page_driver_library()}, {"BRINDLOW_TEST_PAGE_SOCKET", socket_.string()}};
}

bool PageDriver::connect() {
  // Makes repeated calls cheap, and lets `run` reconnect after it has dropped a connection.
  if (fd_ >= 0) return true;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socket_.string();
  // The path needs room for its NUL as well, so one that fills `sun_path` exactly is refused; the
  // copy below takes `size() + 1` bytes for the same reason.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Close-on-exec keeps the connection out of programs the test starts afterwards.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

PageAnswer PageDriver::run(const std::string& page, const std::string& body, std::chrono::seconds limit) {
  // A failed attempt is reported at once and not repeated, so a caller whose program is still
  // starting has to call again.
  if (!connect()) return {false, "the program does not listen at " + socket_.string() + ": " + std::strerror(errno)};
  std::string request = page + "\n" + body;
  // The NUL ends the request, so the script itself must not contain one; likewise the page name
  // must not contain a newline, which separates it from the script.
  request.push_back('\0');
  for (std::size_t sent = 0; sent < request.size();) {
    // `send` may take only part of a long script, hence the loop. MSG_NOSIGNAL turns a connection
    // closed by the other side into an error return, where a SIGPIPE would end the test process.
    const ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {false, std::string("the request could not be sent: ") + std::strerror(errno)};
    sent += static_cast<std::size_t>(n);
  }
  std::string reply;
  bool ended = false;
  if (!read_until_nul(fd_, reply, limit, ended)) {
    // A late answer would be read as the next one's.
    ::close(fd_);
    // Marks the driver as unconnected, so the next `run` opens a new connection.
    fd_ = -1;
    if (ended) return {false, "the program closed the page driver's connection (has it ended?)"};
    return {false, "no answer from the page within " + std::to_string(limit.count()) + " s"};
  }
  const auto newline = reply.find('\n');
  if (newline == std::string::npos) return {false, "a malformed answer: " + reply};
  // Only the first newline separates, so the value may have several lines. "ok\n42" gives true and
  // "42"; any other first word gives false with the rest as the explanation.
  return {reply.compare(0, newline, "ok") == 0, reply.substr(newline + 1)};
}

PageAnswer PageDriver::in_main_page(const std::string& body, std::chrono::seconds limit) {
  // The script becomes the body of an async function, so it can use `await` and `return`. Its own
  // lines keep a closing `//` comment from swallowing the brackets that follow. No result gives an
  // empty string, a string is passed as it is, and other values become JSON: returning `[1, 2]`
  // arrives as "[1,2]".
  const std::string wrapped = std::string(PAGE_HELPERS) + "const result = await (async () => {\n" + body +
                              "\n})();\n"
                              "return result === undefined ? \"\" : typeof result === \"string\" ? result : "
                              "JSON.stringify(result);";
  // `t.until` gives up after 30 s unless told otherwise. With a shorter `limit` the driver gives
  // up first, and the answer lacks the helper's account of what the page showed.
  return run("desktop/index.html", wrapped, limit);
}

}  // namespace brindlow::testing
