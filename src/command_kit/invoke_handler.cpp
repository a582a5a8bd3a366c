/*
 * Matches a call to its entry and decides where that entry runs: on the spot, as a spawned task,
 * or on a runtime lane chosen by a wrapper. The constructor fills the length buckets that find
 * reads, and invoke_handler takes ownership of the call once an entry is found. Ownership then
 * travels with the work, since the caller's frame may be gone when it runs. The message builders
 * and number conversions serve the parameter decoders.
 */
#include "command_kit/invoke_handler.h"

#include "common/json/number_format.h"
#include "common/json/reader.h"
#include "common/panic.h"
#include "common/runtime.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace brindlow::command_kit {

// Takes the key first, while the two detail builders below take the command name first; swapped
// arguments would still compile. A missing `id` reads: invalid args `id` for command
// `reset_binding`: command reset_binding missing required key id.
std::string invalid_args_message(std::string_view key, std::string_view name, std::string_view detail) {
  std::string message = "invalid args `";
  message.append(key).append("` for command `").append(name).append("`: ").append(detail);
  return message;
}

std::string missing_key_detail(std::string_view name, std::string_view key) {
  std::string detail = "command ";
  detail.append(name).append(" missing required key ").append(key);
  return detail;
}

std::string bytes_payload_detail(std::string_view name, std::string_view key) {
  std::string detail = "command ";
  detail.append(name).append(" expected a value for key ").append(key).append(" but the IPC call used a bytes payload");
  return detail;
}

std::string missing_state_message(std::string_view key, std::string_view name) {
  std::string message = "state not managed for field `";
  message.append(key).append("` on command `").append(name).append(
      "`. You must call `.manage()` before using this command");
  return message;
}

namespace detail {

std::string describe_json(const Json& value) { return json::describe_value(value); }

// The unsigned test must come first: is_number_integer is also true for unsigned values, and
// 9223372036854775808 would wrap to a negative number instead of being refused. A float such as
// 1.0 is a type error.
Result<std::int64_t> json_to_i64(const Json& value) {
  if (value.is_number_unsigned()) {
    auto wide = value.get<std::uint64_t>();
    if (wide > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return err("invalid value: integer `" + value.dump() + "`, expected i64");
    }
    return static_cast<std::int64_t>(wide);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return err("invalid type: " + describe_json(value) + ", expected i64");
}

Result<std::uint64_t> json_to_u64(const Json& value, std::uint64_t max, const char* type_name) {
  bool in_range = false;
  std::uint64_t wide = 0;
  if (value.is_number_unsigned()) {
    wide = value.get<std::uint64_t>();
    in_range = wide <= max;
  } else if (value.is_number_integer()) {
    auto signed_value = value.get<std::int64_t>();
    // The sign is tested before the cast. For -1 the cast below wraps to a huge value, but
    // in_range is already false, so it is not returned.
    in_range = signed_value >= 0 && static_cast<std::uint64_t>(signed_value) <= max;
    wide = static_cast<std::uint64_t>(signed_value);
  } else {
    return err("invalid type: " + describe_json(value) + ", expected " + type_name);
  }
  if (!in_range) return err("invalid value: integer `" + value.dump() + "`, expected " + type_name);
  return wide;
}

Result<double> json_to_f64(const Json& value, const char* type_name) {
  if (!value.is_number()) return err("invalid type: " + describe_json(value) + ", expected " + type_name);
  return value.get<double>();
}

Result<float> json_to_f32(const Json& value) {
  auto wide = json_to_f64(value, "f32");
  if (wide.is_err()) return std::move(wide).take_error();
  const auto narrow = static_cast<float>(*wide);
  if (!std::isfinite(narrow)) {
    return err("invalid value: floating point `" + json::format_f64(*wide) + "`, expected a finite f32");
  }
  return narrow;
}

}  // namespace detail

CommandDispatcher::CommandDispatcher(shell::AppHandle app, AsyncRuntime* runtime, std::vector<CommandEntry> commands)
    : app_(std::move(app)), runtime_(runtime), commands_(std::move(commands)) {
  if (commands_.size() > std::numeric_limits<std::uint16_t>::max()) throw std::logic_error("too many commands");
  for (std::size_t i = 0; i < commands_.size(); ++i) {
    // find sees the entries bucketed so far, so this must run before the push below, or an entry
    // would collide with itself.
    if (find(commands_[i].name)) throw std::logic_error("command registered twice: " + commands_[i].name);
    std::size_t bucket = std::min(commands_[i].name.size(), MAX_BUCKETED_LENGTH);
    by_length_[bucket].push_back(static_cast<std::uint16_t>(i));
  }
}

const CommandEntry* CommandDispatcher::find(std::string_view name) const noexcept {
  // Names of one length are few, so a length branch plus whole-name memcmp
  // settles a lookup in a handful of word compares, without hashing.
  const auto& bucket = by_length_[std::min(name.size(), MAX_BUCKETED_LENGTH)];
  for (std::uint16_t index : bucket) {
    const std::string& candidate = commands_[index].name;
    // The last bucket mixes names of 64 characters and more, so lengths are compared first; that
    // also keeps memcmp within both strings.
    if (candidate.size() == name.size() && std::memcmp(candidate.data(), name.data(), name.size()) == 0) {
      return &commands_[index];
    }
  }
  return nullptr;
}

bool CommandDispatcher::invoke_handler(shell::CommandCall&& call) const {
  const CommandEntry* entry = find(call.name);
  if (!entry) return false;
  // Without a registered runtime a moved entry runs where it arrives, so an
  // asynchronous one still takes the dispatcher's task.
  if (entry->mode == CommandMode::Sync || (entry->hands_off_itself && app_.try_state<AsyncRuntime>())) {
    shell::CommandCall owned = std::move(call);
    entry->run(owned, app_);
    return true;
  }
  // The task owns the call; std::function needs a copyable callable, hence
  // the shared slot. Should the runtime refuse the task, dropping it settles
  // the call through the reply's own fallback answer.
  auto owned = std::make_shared<shell::CommandCall>(std::move(call));
  auto app = app_;
  // The task holds a plain pointer into commands_, so the dispatcher must outlive it. The handle
  // is captured by copy.
  runtime_->spawn([entry, owned, app] { entry->run(*owned, app); });
  return true;
}

namespace {

enum class Lane { Blocking, Ordered };

// Replaces just `run` and the hand-off flag; name, mode, arguments and window use stay as they
// were, so the check against the command table is unaffected.
CommandEntry moved_to(Lane lane, CommandEntry entry) {
  auto inner = std::move(entry.run);
  entry.hands_off_itself = lane == Lane::Ordered;
  entry.run = [lane, inner](shell::CommandCall& call, const shell::AppHandle& app) {
    // Looked up on each call rather than when wrapping, so an entry can be wrapped before the
    // runtime is registered.
    auto runtime = app.try_state<AsyncRuntime>();
    if (!runtime) {
      inner(call, app);
      return;
    }
    // `call` refers to the caller's object, which may be gone before the task runs, so its
    // contents move into shared storage that the copyable task can hold.
    auto owned = std::make_shared<shell::CommandCall>(std::move(call));
    auto task = [inner, owned, app] { run_catching_panic([&] { inner(*owned, app); }); };
    if (lane == Lane::Ordered) {
      runtime->spawn_ordered(std::move(task));
    } else {
      runtime->spawn_blocking(std::move(task));
    }
  };
  return entry;
}

}  // namespace

CommandEntry on_blocking_pool(CommandEntry entry) { return moved_to(Lane::Blocking, std::move(entry)); }

CommandEntry in_call_order(CommandEntry entry) { return moved_to(Lane::Ordered, std::move(entry)); }

}  // namespace brindlow::command_kit
