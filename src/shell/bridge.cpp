#include "shell/bridge.h"

#include <vector>

#include "common/json/writer.h"
#include "common/panic.h"
#include "common/text/unicode.h"

namespace brindlow::shell {
namespace {

constexpr std::string_view REPLACEMENT_ESCAPE = "\\ufffd";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`; nullopt when there
// is none there.
std::optional<unsigned> unicode_escape(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    int digit = hex_digit(text[i]);
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + static_cast<unsigned>(digit);
  }
  return unit;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// `text` (valid UTF-8) with every escape of a surrogate that is not half of
// a pair replaced by the escape of U+FFFD. Only escapes inside strings
// count, and "\\u" is an escaped backslash, not an escape.
std::string replace_lone_surrogate_escapes(std::string text) {
  if (text.find("\\u") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') in_string = !in_string;
    if (!in_string || c != '\\' || i + 1 >= text.size()) {
      out.push_back(c);
      continue;
    }
    auto unit = unicode_escape(text, i);
    if (!unit) {
      // Any other escape: copied whole, so its second character (a quote or
      // a backslash) is not read as syntax.
      out.append(text, i, 2);
      ++i;
      continue;
    }
    if (is_high_surrogate(*unit)) {
      auto next = unicode_escape(text, i + 6);
      if (next && is_low_surrogate(*next)) {
        out.append(text, i, 12);
        i += 11;
        continue;
      }
      out.append(REPLACEMENT_ESCAPE);
    } else if (is_low_surrogate(*unit)) {
      out.append(REPLACEMENT_ESCAPE);
    } else {
      out.append(text, i, 6);
    }
    i += 5;
  }
  return out;
}

// nlohmann's messages open with "[json.exception.parse_error.101] ", which
// the page does not need, and may quote the text read last ("; last read:
// '...'"), which can be dictated text and is kept out of the log.
std::string reader_message(const std::exception& e) {
  std::string_view what = e.what();
  if (what.starts_with("[json.exception.")) {
    auto end = what.find("] ");
    if (end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  constexpr std::string_view QUOTE = "; last read: '";
  auto quote = what.find(QUOTE);
  if (quote == std::string_view::npos) return std::string(what);
  std::string message(what.substr(0, quote));
  auto expected = what.rfind("'; expected ");
  if (expected != std::string_view::npos && expected >= quote + QUOTE.size()) message.append(what.substr(expected + 1));
  return message;
}

// `text` is UTF-8 already: only the escapes of lone halves are replaced
// (copying only when there is one) before it is read.
template <class J>
Result<J> parse_utf8_json(std::string_view text) {
  try {
    if (text.find("\\u") == std::string_view::npos) return J::parse(text);
    return J::parse(replace_lone_surrogate_escapes(std::string(text)));
  } catch (const std::exception& e) {
    return err(reader_message(e));
  }
}

template <class J>
Result<J> parse_page_json(std::string_view text) {
  if (text::is_valid_utf8(text)) return parse_utf8_json<J>(text);
  return parse_utf8_json<J>(text::to_valid_utf8(text));
}

const std::string INVALID_CALL = "invalid command call: ";

Result<CommandPayload> decode_payload(const Json& message) {
  auto bytes = message.find("bytes");
  if (bytes != message.end()) {
    if (!bytes->is_array()) return err(INVALID_CALL + "\"bytes\" is not an array");
    std::vector<std::uint8_t> out;
    out.reserve(bytes->size());
    for (const auto& b : *bytes) {
      if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) {
        return err(INVALID_CALL + "\"bytes\" holds " + b.dump() + ", not a byte value");
      }
      out.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
    }
    return CommandPayload(std::move(out));
  }
  auto payload = message.find("payload");
  // The page leaves it out for arguments JSON has no text for (undefined).
  if (payload == message.end()) return CommandPayload(nlohmann::json::object());
  if (!payload->is_string()) return err(INVALID_CALL + "\"payload\" is not the arguments' JSON text");
  // The message was made UTF-8 before it was read, so its strings are.
  auto arguments = parse_utf8_json<nlohmann::json>(payload->get_ref<const std::string&>());
  if (!arguments) return err(INVALID_CALL + "the arguments are not JSON: " + arguments.error());
  return CommandPayload(std::move(arguments).value());
}

}  // namespace

std::string oversized_page_message_text(std::size_t bytes) {
  return "the message is " + std::to_string(bytes) + " bytes, more than the " +
         std::to_string(MAX_PAGE_MESSAGE_BYTES >> 20) + " MiB (" + std::to_string(MAX_PAGE_MESSAGE_BYTES) +
         " bytes) a page message may hold";
}

Result<Json> parse_page_message(std::string_view text) {
  if (text.size() > MAX_PAGE_MESSAGE_BYTES) return err(oversized_page_message_text(text.size()));
  return parse_page_json<Json>(text);
}

Result<nlohmann::json> parse_page_arguments(std::string_view text) { return parse_page_json<nlohmann::json>(text); }

std::optional<std::int64_t> invoke_id(const Json& message) {
  if (!message.is_object()) return std::nullopt;
  auto id = message.find("id");
  if (id == message.end() || !id->is_number_integer()) return std::nullopt;
  return id->get<std::int64_t>();
}

void serve_invoke(const Json& message, std::optional<std::string> window_label, CommandReply reply,
                  const CommandHandler& handler) {
  auto name = message.find("name");
  if (name == message.end() || !name->is_string()) {
    reply.reject(INVALID_CALL + "\"name\" is not a string");
    return;
  }
  auto payload = decode_payload(message);
  if (!payload) {
    reply.reject(payload.error());
    return;
  }
  CommandCall call;
  call.name = name->get<std::string>();
  call.payload = std::move(payload).value();
  call.window_label = std::move(window_label);
  call.reply = std::move(reply);
  bool served = false;
  // A handler that panics has either taken the call, whose reply then
  // settles it as it unwinds, or left it here, where the reply settles it
  // when `call` goes out of scope.
  if (handler && !run_catching_panic([&] { served = handler(std::move(call)); })) return;
  if (!served) call.reply.reject(command_not_found_message(call.name));
}

std::string settle_script(std::int64_t id, const CommandAnswer& answer) {
  std::string script = "window.brindlow && window.brindlow.__settle(";
  script += std::to_string(id);
  if (answer.ok) {
    script += ",true,";
    script += answer.json_text;
  } else {
    script += ",false,";
    json::append_quoted(script, answer.error);
  }
  script += ")";
  return script;
}

}  // namespace brindlow::shell
