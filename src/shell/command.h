#pragma once
// One front-end command call as the shell hands it to the core: the name, the
// payload, the calling window and a reply that settles the page's pending
// call. The shell has already admitted the call (our own page, our own
// labelled window) before anything here sees it.
//
// Ownership: a call is move-only; whoever holds it owes the page exactly one
// answer. A reply dropped without an answer settles the call as a failure, so
// a page never waits forever.
//
// Answers are repaired to valid UTF-8 on their way out (each ill-formed
// sequence becomes U+FFFD), so a file name or device name that is not UTF-8
// can never make an answer unsendable.
//
// Thread-safety: a reply may be answered from any thread (asynchronous
// commands answer from the runtime); the shell marshals it to its own thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindlow::shell {

// The call's arguments: normally a JSON object; a page may also send raw bytes.
using CommandPayload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// What settles the page's pending call: a success carries JSON text, a
// failure one message (the page receives it as a JSON string). Both are
// valid UTF-8.
struct CommandAnswer {
  bool ok = false;
  std::string json_text;  // ok: the result as JSON text
  std::string error;      // !ok: the failure message
};

class CommandReply {
 public:
  using Sink = std::function<void(CommandAnswer)>;

  CommandReply() = default;
  explicit CommandReply(Sink sink) : sink_(std::make_shared<Sink>(std::move(sink))) {}
  CommandReply(CommandReply&&) noexcept = default;
  CommandReply& operator=(CommandReply&& other) noexcept {
    if (this != &other) {
      drop_unanswered();
      sink_ = std::move(other.sink_);
    }
    return *this;
  }
  CommandReply(const CommandReply&) = delete;
  CommandReply& operator=(const CommandReply&) = delete;
  ~CommandReply() { drop_unanswered(); }

  // Each answers at most once; later answers are ignored and return false.
  // `json_text` must be one JSON value.
  bool resolve(std::string json_text);
  bool reject(std::string message);

  bool answered() const { return !sink_; }

 private:
  bool send(CommandAnswer answer);
  void drop_unanswered() {
    if (sink_) reject("command ended without an answer");
  }

  std::shared_ptr<Sink> sink_;
};

struct CommandCall {
  std::string name;
  CommandPayload payload = nlohmann::json::object();
  // The label of the calling web view's window, taken from the web view
  // itself; nullopt when the web view is not the single web view of a window.
  std::optional<std::string> window_label;
  CommandReply reply;
};

// The core's handler: true when the name is a registered command (the call
// is then answered, now or by a task); false when unknown, and the shell
// answers "Command <name> not found" itself.
using CommandHandler = std::function<bool(CommandCall&&)>;

// The shell's answer to a name the handler does not serve.
inline std::string command_not_found_message(const std::string& name) { return "Command " + name + " not found"; }

}  // namespace brindlow::shell
