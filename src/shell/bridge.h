#pragma once
// The core's side of the page bridge, shared by the desktop shell and the
// fake. A page posts one JSON text per message:
//
//   {"kind":"invoke","id":7,"name":"get_notes","args":{"limit":5},"key":"..."}
//   {"kind":"invoke","id":8,"name":"upload","bytes":[1,2,3],"key":"..."}
//   {"kind":"emit","event":"desktop-ui-ready","payload":null,"key":"..."}
//
// and the shell settles a call with `settle_call_text` in the page. The
// arguments travel inside the message, so a message is read once, and the
// arguments are read straight into the form the commands take; the rest of
// the message keeps its members' order. The page writes every message with
// JSON.stringify, so a message our page sends is always JSON.
//
// Pages are JavaScript: a string there may hold a lone UTF-16 surrogate
// (half of an emoji cut by a slice), which JSON.stringify writes as an
// escape ("\ud800") that strict JSON refuses. Page texts are read with each
// such escape taken as U+FFFD, and each byte sequence that is not UTF-8
// replaced the same way, so such text arrives repaired instead of failing.
//
// Reading costs time in proportion to the message's bytes, whatever its
// shape: an object with a million members is read as fast as a string of
// the same size.
//
// Pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/command.h"
#include "shell/shell.h"

namespace brindlow::shell {

// The most a page message may hold, in bytes of UTF-8. The largest the page
// sends on purpose is a dictionary import (its JSON file as a text
// argument, every quote escaped in the message): a vocabulary of tens
// of thousands of entries is a few MiB, so this leaves room several times
// over, while a runaway paste or a hostile script cannot hold the main
// thread for seconds. The page refuses such a call before sending it; the
// core refuses what gets through anyway, before reading a byte of it.
inline constexpr std::size_t MAX_PAGE_MESSAGE_BYTES = 16u << 20;

// "the message is {n} bytes, more than the 16 MiB (16777216 bytes) a page
// message may hold".
std::string oversized_page_message_text(std::size_t bytes);

// The deepest a page message may nest arrays and objects, the message
// itself counting as the first. No command takes arguments a tenth as deep;
// a value nested far deeper would overflow the stack of whatever copies it.
inline constexpr std::size_t MAX_PAGE_MESSAGE_DEPTH = 128;

// "the message nests more than 128 levels of arrays and objects, more than
// a page message may hold".
std::string too_deep_page_message_text();

// A message read: every member but the top-level "args", and that one
// apart, in the form the commands take. A message nested deeper than
// MAX_PAGE_MESSAGE_DEPTH is read to its end but nothing past the bound is
// kept: `refusal` then says why, and the message must not be served (an
// "invoke" is answered with it, an "emit" dropped).
struct PageMessage {
  Json envelope;
  std::optional<nlohmann::json> args;
  std::optional<std::string> refusal;
};

// A whole message text from a page. Errors: oversized_page_message_text
// above MAX_PAGE_MESSAGE_BYTES, or the JSON reader's description.
Result<PageMessage> parse_page_message(std::string_view text);

// The id of an "invoke" message; nullopt when it has none, and such a
// message cannot be answered.
std::optional<std::int64_t> invoke_id(const Json& message);

// Serves an "invoke" message the shell has admitted: decodes its name and
// arguments and hands the call to `handler`. A call that cannot be decoded
// (or that was refused as too deep) is answered "invalid command call: " +
// why; a name the handler does not serve (or no handler) is
// answered with command_not_found_message. `reply` is answered exactly once,
// now or by the task the handler starts.
void serve_invoke(PageMessage message, std::optional<std::string> window_label, CommandReply reply,
                  const CommandHandler& handler);

// What the log says of a failed call, never the person's words: the kind
// of failure ("the call could not be decoded", "no such command", "the
// command ended without an answer"), a code as it stands ("NOTE_NOT_FOUND"), or else "an error of
// N characters". serve_invoke logs each failure as
// "[command] <name> failed: <this>".
std::string command_failure_for_log(const std::string& name, const std::string& error);

// The arguments of the page's `__settle` for its pending call `id`, as the
// JSON text of an array: the id, whether the call succeeded, and the result
// (or the failure message).
std::string settle_call_text(std::int64_t id, const CommandAnswer& answer);

}  // namespace brindlow::shell
