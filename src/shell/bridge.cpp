#include "shell/bridge.h"

#include <algorithm>
#include <string>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/json/writer.h"
#include "common/log.h"
#include "common/panic.h"
#include "common/unicode.h"

namespace brindlow::shell {
namespace {

const logging::Logger LOG("brindlow_app_lib::shell::bridge");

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

// One value being built from the reader's events. Containers still open
// are held by address: only the innermost one grows, and a container's
// elements move only when it grows, so no held address moves meanwhile.
template <class J>
class TreeBuilder {
 public:
  J take() { return std::move(root_); }

  template <class V>
  void value(V&& v) {
    *slot() = J(std::forward<V>(v));
  }
  void start(J container) {
    J* at = slot();
    *at = std::move(container);
    open_.push_back({at, {}});
  }
  void end() { open_.pop_back(); }
  void key(std::string& name) { key_ = std::move(name); }

 private:
  // nlohmann's ordered objects look a name up from the first member at
  // every insertion, so an object of n members would cost n² comparisons:
  // past a few members, an index of the names takes their place.
  static constexpr std::size_t INDEXED_FROM = 16;

  struct Open {
    J* value;
    // Ordered objects past INDEXED_FROM members; kept small, as a message
    // may open millions of containers.
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> names;
  };

  J* slot() {
    if (open_.empty()) return &root_;
    Open& top = open_.back();
    if (top.value->is_array()) {
      auto& array = top.value->template get_ref<typename J::array_t&>();
      return &array.emplace_back();
    }
    if constexpr (std::is_same_v<typename J::object_t, nlohmann::json::object_t>) {
      // The last of duplicate names wins, as nlohmann's own reader has it.
      return &(*top.value)[std::move(key_)];
    } else {
      auto& object = top.value->template get_ref<typename J::object_t&>();
      if (object.size() < INDEXED_FROM) return &(*top.value)[std::move(key_)];
      if (!top.names) {
        top.names = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        for (std::size_t i = 0; i < object.size(); ++i) top.names->emplace(object.begin()[i].first, i);
      }
      // A duplicate keeps its first place and takes the last value, as in
      // nlohmann's reader.
      auto [found, added] = top.names->try_emplace(key_, object.size());
      if (!added) return &object.begin()[found->second].second;
      object.emplace_back(std::move(key_), J());
      return &object.back().second;
    }
  }

  J root_;
  std::vector<Open> open_;
  std::string key_;
};

// The reader's events for one message: the top-level "args" member goes to
// its own tree, everything else to the envelope.
class MessageReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  PageMessage take() {
    PageMessage message{envelope_.take(), has_args_ ? std::optional(args_.take()) : std::nullopt};
    if (too_deep_) message.refusal = too_deep_page_message_text();
    return message;
  }
  const std::optional<std::string>& error() const { return error_; }

  bool null() { return scalar(nullptr); }
  bool boolean(bool v) { return scalar(v); }
  bool number_integer(number_integer_t v) { return scalar(v); }
  bool number_unsigned(number_unsigned_t v) { return scalar(v); }
  bool number_float(number_float_t v, const string_t&) { return scalar(v); }
  bool string(string_t& v) { return scalar(std::move(v)); }
  bool binary(binary_t&) { return true; }  // JSON text holds none

  bool start_object(std::size_t) { return open(Json::object(), nlohmann::json::object()); }
  bool start_array(std::size_t) { return open(Json::array(), nlohmann::json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    if (skipped_depth_ > 0) return true;
    if (args_depth_ > 0) {
      args_.key(name);
    } else if (depth_ == 1 && name == "args") {
      // A repeated "args" replaces the one before, as any member does.
      args_ = {};
      has_args_ = true;
      args_next_ = true;
    } else {
      envelope_.key(name);
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = reader_message(e);
    return false;
  }

 private:
  template <class V>
  bool scalar(V&& v) {
    if (skipped_depth_ > 0) return true;
    if (args_depth_ > 0 || args_next_) {
      args_.value(std::forward<V>(v));
      args_next_ = false;
    } else {
      envelope_.value(std::forward<V>(v));
    }
    return true;
  }
  bool open(Json envelope_container, nlohmann::json args_container) {
    // Past the bound nothing is built: every copy, comparison and
    // destruction of a value recurses once per level, and a page may nest
    // a million. The reader itself keeps no stack of its own per level.
    if (skipped_depth_ > 0 || depth_ + args_depth_ >= MAX_PAGE_MESSAGE_DEPTH) {
      ++skipped_depth_;
      too_deep_ = true;
      return true;
    }
    if (args_depth_ > 0 || args_next_) {
      args_.start(std::move(args_container));
      args_next_ = false;
      ++args_depth_;
    } else {
      envelope_.start(std::move(envelope_container));
      ++depth_;
    }
    return true;
  }
  bool close() {
    if (skipped_depth_ > 0) {
      --skipped_depth_;
      return true;
    }
    if (args_depth_ > 0) {
      args_.end();
      --args_depth_;
    } else {
      envelope_.end();
      --depth_;
    }
    return true;
  }

  TreeBuilder<Json> envelope_;
  TreeBuilder<nlohmann::json> args_;
  std::size_t depth_ = 0;       // containers of the envelope open
  std::size_t args_depth_ = 0;  // containers of the arguments open
  bool args_next_ = false;      // the next value is the arguments
  bool has_args_ = false;
  std::size_t skipped_depth_ = 0;  // containers past the bound open
  bool too_deep_ = false;
  std::optional<std::string> error_;
};

// `text` is UTF-8 already: only the escapes of lone halves are replaced
// (copying only when there is one) before it is read.
Result<PageMessage> read_utf8_message(std::string_view text) {
  std::string repaired;
  if (text.find("\\u") != std::string_view::npos) {
    repaired = replace_lone_surrogate_escapes(std::string(text));
    text = repaired;
  }
  MessageReader reader;
  try {
    if (!Json::sax_parse(text, &reader) || reader.error()) return err(reader.error().value_or("unreadable message"));
  } catch (const std::exception& e) {
    return err(reader_message(e));
  }
  return reader.take();
}

const std::string INVALID_CALL = "invalid command call: ";

Result<CommandPayload> decode_payload(const Json& envelope, std::optional<nlohmann::json> args) {
  auto bytes = envelope.find("bytes");
  if (bytes != envelope.end()) {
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
  // The arguments as text of their own are a page of another build: read
  // as no arguments, the command would run with its defaults instead.
  if (envelope.contains("payload")) return err(INVALID_CALL + "the arguments go inline as \"args\", not as \"payload\"");
  // The page leaves it out for arguments JSON has no text for (undefined).
  if (!args) return CommandPayload(nlohmann::json::object());
  return CommandPayload(std::move(*args));
}

}  // namespace

std::string oversized_page_message_text(std::size_t bytes) {
  return "the message is " + std::to_string(bytes) + " bytes, more than the " +
         std::to_string(MAX_PAGE_MESSAGE_BYTES >> 20) + " MiB (" + std::to_string(MAX_PAGE_MESSAGE_BYTES) +
         " bytes) a page message may hold";
}

std::string too_deep_page_message_text() {
  return "the message nests more than " + std::to_string(MAX_PAGE_MESSAGE_DEPTH) +
         " levels of arrays and objects, more than a page message may hold";
}

Result<PageMessage> parse_page_message(std::string_view text) {
  if (text.size() > MAX_PAGE_MESSAGE_BYTES) return err(oversized_page_message_text(text.size()));
  if (unicode::is_valid_utf8(text)) return read_utf8_message(text);
  return read_utf8_message(unicode::to_valid_utf8(text));
}

std::string command_failure_for_log(const std::string& name, const std::string& error) {
  if (error.starts_with(INVALID_CALL)) return "the call could not be decoded";
  if (error == command_not_found_message(name)) return "no such command";
  if (error == "command ended without an answer") return "the command ended without an answer";
  // A code ("NOTE_NOT_FOUND") is the program's own word and the most a
  // line can say; nobody dictates capitals joined by underscores alone.
  const bool code = !error.empty() && error.find('_') != std::string::npos &&
                    std::all_of(error.begin(), error.end(), [](char c) {
                      return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                    });
  if (code) return error;
  return "an error of " + std::to_string(unicode::scalar_count(error)) + " characters";
}

std::optional<std::int64_t> invoke_id(const Json& message) {
  if (!message.is_object()) return std::nullopt;
  auto id = message.find("id");
  if (id == message.end() || !id->is_number_integer()) return std::nullopt;
  return id->get<std::int64_t>();
}

void serve_invoke(PageMessage message, std::optional<std::string> window_label, CommandReply reply,
                  const CommandHandler& handler) {
  const Json& envelope = message.envelope;
  auto name = envelope.find("name");
  // The page shows the person the whole failure, in their words; the log
  // (which goes into the support package) keeps the command and the kind
  // of failure only: a message may quote a dictionary word, a snippet or a
  // file name.
  auto page = std::make_shared<CommandReply>(std::move(reply));
  reply = CommandReply([page, command = name != envelope.end() && name->is_string() ? name->get<std::string>()
                                                                                     : std::string("(unnamed)")](
                           CommandAnswer answer) {
    if (answer.ok) {
      page->resolve(std::move(answer.json_text));
      return;
    }
    LOG.warn("[command] {} failed: {}", command, command_failure_for_log(command, answer.error));
    page->reject(std::move(answer.error));
  });
  if (message.refusal) {
    reply.reject(INVALID_CALL + *message.refusal);
    return;
  }
  if (name == envelope.end() || !name->is_string()) {
    reply.reject(INVALID_CALL + "\"name\" is not a string");
    return;
  }
  auto payload = decode_payload(envelope, std::move(message.args));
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

std::string settle_call_text(std::int64_t id, const CommandAnswer& answer) {
  std::string text = "[" + std::to_string(id);
  if (answer.ok) {
    text += ",true,";
    text += answer.json_text;
  } else {
    text += ",false,";
    json::append_quoted(text, answer.error);
  }
  text += "]";
  return text;
}

}  // namespace brindlow::shell
