#pragma once
// Runs one entry of a feature's command list the way the dispatcher hands
// it a call, without the registry: for tests of one feature's bodies.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_kit/invoke_handler.h"
#include "shell/command.h"
#include "shell/shell.h"

namespace brindlow::testing {

// The reply of the entry named `name`, called from `window`; an answer
// whose error is "<not registered>" when the list has no such entry. The
// bodies answer before returning (synchronous ones only).
inline shell::CommandAnswer run_listed_command(std::vector<command_kit::CommandEntry> entries, const std::string& name,
                                               nlohmann::json payload, const shell::AppHandle& app,
                                               std::optional<std::string> window = std::string("main")) {
  shell::CommandAnswer answer;
  answer.error = "<not registered>";
  for (auto& entry : entries) {
    if (entry.name != name) continue;
    shell::CommandCall call;
    call.name = name;
    call.payload = std::move(payload);
    call.window_label = std::move(window);
    call.reply = shell::CommandReply([&answer](shell::CommandAnswer a) { answer = std::move(a); });
    entry.run(call, app);
    break;
  }
  return answer;
}

}  // namespace brindlow::testing
