#pragma once
// The front-end command dispatcher: finds a command by its exact name,
// supplies its parameters (payload arguments by camelCase key, the
// application handle, the calling window, shared state by type), runs it on
// the main thread or as a task on the runtime and answers the call once.
//
// A command is declared with `command(name, mode, body, params...)`; each
// parameter descriptor says where its value comes from:
//
//   command("reset_binding", CommandMode::Sync,
//           [](const shell::AppHandle& app, std::string id) -> Result<ShortcutBinding> {...},
//           app_handle(), arg<std::string>("id"));
//
// The body gets the values in order and returns a value of its own type, a
// Result of one, nothing, or Result<void>. The dispatcher writes the value
// as compact JSON through the record codec (common/json), so a body never
// builds JSON itself:
//
//   record (json::Record)   an object, fields in declaration order
//   enumeration             its snake_case text
//   std::optional<T>        null when absent, else T
//   std::vector<T>          an array; text-keyed maps an object
//   text, integer, bool     as themselves
//   float / double          the shortest text that reads back to the value
//                           in its own width (0.1f is 0.1); NaN and
//                           infinities null
//   nothing, Result<void>   null
//
// Any other type with a json::Codec works too. A JSON value (nlohmann::json
// or shell::Json) is written with its members in its own order, which for
// nlohmann::json is sorted: prefer a record. Writing never fails. An error
// answers the call with its message; the reply repairs both kinds of answer
// to valid UTF-8 (shell/command.h).
//
// Threads: `invoke_handler` runs on the shell's main thread, one call at a
// time. Asynchronous bodies run on the AsyncRuntime; an entry moved to the
// ordered lane goes there straight from the main thread, whatever its mode. The
// dispatcher keeps no mutable state, so concurrent tasks share nothing
// through it.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/catalogue/commands.h"
#include "common/json/codec.h"
#include "common/result.h"
#include "common/runtime.h"
#include "shell/command.h"
#include "shell/shell.h"

namespace brindlow::command_kit {

using Json = nlohmann::json;

enum class CommandMode { Sync, Async };

// The commands that read or write secrets serve the main window only.
enum class WindowRule : std::uint8_t { AnyWindow, MainWindowOnly };

// A body's answer written as JSON text by the body itself (a recording's
// bytes as one array, say): passed on as it stands.
struct WrittenAnswer {
  std::string json_text;
};

// What a parameter descriptor may read while decoding one call.
struct Invocation {
  std::string_view name;
  const shell::CommandCall& call;
  const shell::AppHandle& app;
};

// The window whose web view made the call.
struct CallingWindow {
  std::string label;
  std::shared_ptr<shell::Window> window;  // nullptr when the window is already gone
};

// The wording of the parameter failures, shared with the tests.
std::string invalid_args_message(std::string_view key, std::string_view name, std::string_view detail);
std::string missing_key_detail(std::string_view name, std::string_view key);
std::string bytes_payload_detail(std::string_view name, std::string_view key);
std::string missing_state_message(std::string_view key, std::string_view name);
inline constexpr const char* NOT_A_WINDOW_MESSAGE = "current webview is not a WebviewWindow";

// Commands that read or write secrets serve only the main window; the label
// comes from the web view, so a page cannot claim another window's rights.
inline constexpr const char* SECURE_CREDENTIAL_WINDOW_MESSAGE =
    "Secure credential command is not available from this window";
inline constexpr const char* SECURE_SETTINGS_WINDOW_MESSAGE = "Secure settings command is not available from this window";
inline Result<void> require_main_window(const CallingWindow& window, const char* refusal) {
  if (window.label != "main") return err(refusal);
  return ok();
}

// Converts one JSON member to T, or describes the mismatch ("invalid type:
// string \"x\", expected u64"). Direct conversions for std::string, bool,
// std::int64_t, std::uint64_t, std::uint8_t, double, float,
// std::vector<std::string> and std::optional<T> of those; any other T (a
// record, an enumeration, ...) is read by its json::Codec.
template <class T>
struct JsonArg;

namespace detail {
std::string describe_json(const Json& value);
Result<std::int64_t> json_to_i64(const Json& value);
Result<std::uint64_t> json_to_u64(const Json& value, std::uint64_t max, const char* type_name);
Result<double> json_to_f64(const Json& value, const char* type_name);
// A number narrowed to 32 bits. A value beyond the float range would become
// an infinity, which no stored record can hold (it is written as null and
// the whole record then fails to read back), so it is refused here.
Result<float> json_to_f32(const Json& value);
}  // namespace detail

template <>
struct JsonArg<std::string> {
  static Result<std::string> from(const Json& value) {
    if (!value.is_string()) return err("invalid type: " + detail::describe_json(value) + ", expected a string");
    return value.get<std::string>();
  }
};
template <>
struct JsonArg<bool> {
  static Result<bool> from(const Json& value) {
    if (!value.is_boolean()) return err("invalid type: " + detail::describe_json(value) + ", expected a boolean");
    return value.get<bool>();
  }
};
template <>
struct JsonArg<std::int64_t> {
  static Result<std::int64_t> from(const Json& value) { return detail::json_to_i64(value); }
};
template <>
struct JsonArg<std::uint64_t> {
  static Result<std::uint64_t> from(const Json& value) {
    return detail::json_to_u64(value, UINT64_MAX, "u64");
  }
};
template <>
struct JsonArg<std::uint8_t> {
  static Result<std::uint8_t> from(const Json& value) {
    auto wide = detail::json_to_u64(value, 255, "u8");
    if (wide.is_err()) return std::move(wide).take_error();
    return static_cast<std::uint8_t>(*wide);
  }
};
template <>
struct JsonArg<double> {
  static Result<double> from(const Json& value) { return detail::json_to_f64(value, "f64"); }
};
template <>
struct JsonArg<float> {
  static Result<float> from(const Json& value) { return detail::json_to_f32(value); }
};
template <>
struct JsonArg<std::vector<std::string>> {
  static Result<std::vector<std::string>> from(const Json& value) {
    if (!value.is_array()) return err("invalid type: " + detail::describe_json(value) + ", expected a sequence");
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const auto& item : value) {
      auto text = JsonArg<std::string>::from(item);
      if (text.is_err()) return std::move(text).take_error();
      out.push_back(std::move(*text));
    }
    return out;
  }
};
template <class T>
struct JsonArg<std::optional<T>> {
  static Result<std::optional<T>> from(const Json& value) {
    if (value.is_null()) return std::optional<T>();
    auto inner = JsonArg<T>::from(value);
    if (inner.is_err()) return std::move(inner).take_error();
    return std::optional<T>(std::move(*inner));
  }
};
// Records, enumerations and the rest: the record codec's reader, whose
// message is the mismatch description.
template <class T>
struct JsonArg {
  static Result<T> from(const Json& value) { return json::from_value<T>(value); }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// What a payload argument accepts, as the command table lists it; Named is
// a record or an enumeration read by its codec.
enum class ArgKind : std::uint8_t {
  Text,
  Boolean,
  Integer,          // signed 64-bit
  UnsignedInteger,  // unsigned 64-bit
  Byte,             // integer 0-255
  Number,           // 64-bit float
  Number32,         // 32-bit float
  TextList,
  Named,
};

struct PayloadArg {
  std::string key;
  ArgKind kind = ArgKind::Text;
  bool optional = false;
  friend bool operator==(const PayloadArg&, const PayloadArg&) = default;
};

namespace detail {
template <class T>
constexpr ArgKind arg_kind_of() {
  if constexpr (std::is_same_v<T, std::string>) return ArgKind::Text;
  else if constexpr (std::is_same_v<T, bool>) return ArgKind::Boolean;
  else if constexpr (std::is_same_v<T, std::int64_t>) return ArgKind::Integer;
  else if constexpr (std::is_same_v<T, std::uint64_t>) return ArgKind::UnsignedInteger;
  else if constexpr (std::is_same_v<T, std::uint8_t>) return ArgKind::Byte;
  else if constexpr (std::is_same_v<T, double>) return ArgKind::Number;
  else if constexpr (std::is_same_v<T, float>) return ArgKind::Number32;
  else if constexpr (std::is_same_v<T, std::vector<std::string>>) return ArgKind::TextList;
  else return ArgKind::Named;
}
template <class T>
struct Unwrapped {
  using Type = T;
};
template <class T>
struct Unwrapped<std::optional<T>> {
  using Type = T;
};
}  // namespace detail

struct CommandEntry;

// Reads one payload member as the command's own parameter would and keeps
// nothing: the mismatch text, or none when the member would be accepted.
// Lets a check try the dispatcher's decoders without running any body.
using ArgDecoder = std::optional<std::string> (*)(const Json& member);

template <class T>
std::optional<std::string> decode_only(const Json& member) {
  auto value = JsonArg<T>::from(member);
  if (value.is_err()) return value.error();
  return std::nullopt;
}

// A payload argument: the body's parameter `name` (snake_case, as the
// catalogue lists it), read from the member `key`, its camelCase form.
// `named` gives the catalogue the record or enumeration a Named argument is.
template <class T>
struct Arg {
  using Value = T;
  const char* name;
  std::string key;
  const catalogue::NamedType& (*named)() = nullptr;
  Result<T> supply(const Invocation& in) const {
    if (std::holds_alternative<std::vector<std::uint8_t>>(in.call.payload)) {
      return err(invalid_args_message(key, in.name, bytes_payload_detail(in.name, key)));
    }
    const Json& payload = std::get<Json>(in.call.payload);
    const Json* member = nullptr;
    if (payload.is_object()) {
      auto found = payload.find(key);
      if (found != payload.end()) member = &*found;
    }
    if (!member) {
      if constexpr (IsOptional<T>::value) {
        return T();
      } else {
        return err(invalid_args_message(key, in.name, missing_key_detail(in.name, key)));
      }
    }
    auto value = JsonArg<T>::from(*member);
    if (value.is_err()) return err(invalid_args_message(key, in.name, value.error()));
    return value;
  }
  PayloadArg shape() const {
    return PayloadArg{key, detail::arg_kind_of<typename detail::Unwrapped<T>::Type>(), IsOptional<T>::value};
  }
  void describe(CommandEntry& entry) const;
};
template <class T>
Arg<T> arg(const char* name, const catalogue::NamedType& (*named)() = nullptr) {
  return Arg<T>{name, catalogue::camel_case_key(name), named};
}

struct AppHandleParam {
  using Value = shell::AppHandle;
  Result<shell::AppHandle> supply(const Invocation& in) const { return in.app; }
  void describe(CommandEntry&) const {}
};
inline AppHandleParam app_handle() { return {}; }

struct WindowParam {
  using Value = CallingWindow;
  Result<CallingWindow> supply(const Invocation& in) const {
    if (!in.call.window_label) return err(NOT_A_WINDOW_MESSAGE);
    return CallingWindow{*in.call.window_label, in.app.get_window(*in.call.window_label)};
  }
  void describe(CommandEntry& entry) const;
};
inline WindowParam calling_window() { return {}; }

// Shared state of type T; `key` names it in the failure message only.
template <class T>
struct StateParam {
  using Value = std::shared_ptr<T>;
  const char* key;
  Result<std::shared_ptr<T>> supply(const Invocation& in) const {
    auto value = in.app.template try_state<T>();
    if (!value) return err(missing_state_message(key, in.name));
    return value;
  }
  void describe(CommandEntry&) const {}
};
template <class T>
StateParam<T> state(const char* key) {
  return StateParam<T>{key};
}

// One registered command: its name and the wrapper that owns a call.
struct CommandEntry {
  std::string name;
  CommandMode mode = CommandMode::Sync;
  // Decodes, runs and answers; called on the thread the mode says.
  std::function<void(shell::CommandCall&, const shell::AppHandle&)> run;
  // The payload arguments in decoding order, and whether the body is handed
  // the calling window; the registry checks both against its table.
  std::vector<PayloadArg> args;
  // One per payload argument, in the same order.
  std::vector<ArgDecoder> decoders;
  bool takes_calling_window = false;
  // The run hands the call to the ordered lane itself (in_call_order): the
  // dispatcher calls it where the call arrived whatever the mode, since a hop
  // through the runtime's task pool first would let a later call reach the
  // lane before an earlier one.
  bool hands_off_itself = false;
};

template <class T>
void Arg<T>::describe(CommandEntry& entry) const {
  entry.args.push_back(shape());
  entry.decoders.push_back(&decode_only<T>);
}
inline void WindowParam::describe(CommandEntry& entry) const { entry.takes_calling_window = true; }

// For entries built by hand: records what the listed parameters read.
template <class... Params>
void describe_params(CommandEntry& entry, const Params&... params) {
  (params.describe(entry), ...);
}

namespace detail {

template <class T>
inline constexpr bool IS_JSON_VALUE = std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>;

template <class T>
concept Answerable = IS_JSON_VALUE<T> || std::is_same_v<T, WrittenAnswer> || std::is_convertible_v<const T&, std::string_view> ||
                     requires { sizeof(json::Codec<T>); };

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};

// The compact JSON text of a body's value.
template <class T>
std::string answer_text(const T& value) {
  static_assert(Answerable<T>,
                "a command body returns a record, an enumeration, an optional, a vector, a map, text, a number, "
                "a boolean, nothing or a JSON value (a type with a json::Codec)");
  json::TextWriter writer(json::Style::Compact);
  if constexpr (std::is_same_v<T, WrittenAnswer>) {
    return value.json_text;
  } else if constexpr (IS_JSON_VALUE<T>) {
    json::write_value(writer, value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    writer.string(std::string_view(value));
  } else {
    json::Codec<T>::write(writer, value);
  }
  return writer.take();
}

// Answers the call with a body's outcome: its value, or its error message.
template <class R>
void answer(shell::CommandCall& call, const R& outcome) {
  if constexpr (std::is_same_v<R, Result<void>>) {
    if (outcome.is_err()) {
      call.reply.reject(outcome.error());
    } else {
      call.reply.resolve("null");
    }
  } else if constexpr (IsResult<R>::value) {
    if (outcome.is_err()) {
      call.reply.reject(outcome.error());
    } else {
      call.reply.resolve(answer_text(outcome.value()));
    }
  } else {
    call.reply.resolve(answer_text(outcome));
  }
}

template <class Body, class Tuple, std::size_t... I>
decltype(auto) apply_values(Body& body, Tuple& values, std::index_sequence<I...>) {
  return body(std::move(*std::get<I>(values))...);
}

// Supplies the parameters in order, stopping at the first failure.
template <std::size_t I, class Params, class Values>
bool supply_all(const Params& params, Values& values, const Invocation& in, shell::CommandCall& call) {
  if constexpr (I == std::tuple_size_v<Params>) {
    return true;
  } else {
    auto value = std::get<I>(params).supply(in);
    if (value.is_err()) {
      call.reply.reject(value.error());
      return false;
    }
    std::get<I>(values).emplace(std::move(value).value());
    return supply_all<I + 1>(params, values, in, call);
  }
}

}  // namespace detail

template <class Body, class... Params>
CommandEntry command(std::string name, CommandMode mode, Body body, Params... params) {
  CommandEntry entry;
  entry.name = name;
  entry.mode = mode;
  describe_params(entry, params...);
  entry.run = [name = std::move(name), body = std::move(body), params = std::make_tuple(params...)](
                  shell::CommandCall& call, const shell::AppHandle& app) mutable {
    std::tuple<std::optional<typename Params::Value>...> values;
    Invocation in{name, call, app};
    if (!detail::supply_all<0>(params, values, in, call)) return;
    auto run_body = [&]() -> decltype(auto) {
      return detail::apply_values(body, values, std::index_sequence_for<Params...>{});
    };
    using R = decltype(run_body());
    if constexpr (std::is_void_v<R>) {
      run_body();
      call.reply.resolve("null");
    } else {
      const std::decay_t<R>& outcome = run_body();
      detail::answer(call, outcome);
    }
  };
  return entry;
}

// The same entry with its whole run (decoding included) moved onto the
// runtime's blocking pool, for a body that waits on files, the network or a
// model; without a registered runtime it runs where it arrived.
CommandEntry on_blocking_pool(CommandEntry entry);

// The same entry with its whole run moved off the thread it arrived on onto
// the runtime's ordered lane, for a change that waits on the keyring or a
// device: the wrapped entries run one at a time, in the order they were
// called, so a later change is never overtaken by an earlier one and the
// events they send keep that order. Without a registered runtime it runs
// where it arrived.
CommandEntry in_call_order(CommandEntry entry);

class CommandDispatcher {
 public:
  // `runtime` runs the asynchronous commands and must outlive the dispatcher.
  // Two entries may not share a name (the later one is a programming error
  // and aborts construction).
  CommandDispatcher(shell::AppHandle app, AsyncRuntime* runtime, std::vector<CommandEntry> commands);

  // True when `call.name` is a registered command: the call has been moved
  // from and is answered (now, or by the task started for it). False when
  // the name is unknown: `call` is left untouched for the shell to answer.
  bool invoke_handler(shell::CommandCall&& call) const;

  // The entry whose name equals `name` byte for byte; nullptr otherwise.
  // Allocates nothing.
  const CommandEntry* find(std::string_view name) const noexcept;

  std::size_t size() const { return commands_.size(); }

 private:
  static constexpr std::size_t MAX_BUCKETED_LENGTH = 64;

  shell::AppHandle app_;
  AsyncRuntime* runtime_;
  std::vector<CommandEntry> commands_;
  // Entry indices by name length; longer names share the last bucket.
  std::array<std::vector<std::uint16_t>, MAX_BUCKETED_LENGTH + 1> by_length_;
};

}  // namespace brindlow::command_kit
